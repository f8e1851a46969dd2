// The visible appearance of the signature widget: the appearance image and the four forms
// n0, n2 (the image fitted into the widget), FRM and the top-level form.
#include <cmath>
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_maker;

constexpr const char kIdentity[] = "/Matrix [ 1.00 0.00 0.00 1.00 0.00 0.00 ]\n";
// These limits keep the scale above zero and finite even when one side of the image is far larger
// or smaller than the widget.
constexpr double kMinScale = 0.0001;
constexpr double kMaxScale = 1000.0;

// Each public step tests this after check_step and returns that result without writing when
// signature or appearance is switched off, so callers can run the steps for any document.
bool wanted(const FMTLIBPdfMakerParam& m) { return m.sig.on == 1 && m.sig.appea_on == 1; }

// One form XObject: the dictionary entries after /Length, then the content.
int put_form(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t* objno,
             const char* entries, const char* content) {
    int r = FmtLibPdfMakerInitPageParam(kind, &m);
    if (r == 0) r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    if (r != 0) return r;
    *objno = m.object.count;
    // The length is a reference to the object numbered one after the form, because the dictionary
    // is written before the size of the content is known: form 12 gets "/Length 13 0 R".
    r = put_line(kind, m, pbuf, *objno, "/Type /XObject\n/Subtype /Form\n/Length %d 0 R\n%s",
                 *objno + 1, entries);
    if (r == 0) r = put_line(kind, m, pbuf, *objno, "/FormType 1\n>>\nstream\n");
    if (r != 0) return r;
    // Taken after the "stream" line, so that only the content counts towards the length.
    const uint32_t start = m.object.file_size;
    m.image.status = FMTLIB_PDF_IMAGE_HEADER;
    r = put_stream_line(kind, m, pbuf, *objno, "%s", content);
    // The status goes back to closed before the result is looked at, so a failed write doesn't
    // leave the layer marked as open.
    m.image.status = FMTLIB_PDF_IMAGE_CLOSED;
    return r == 0 ? close_stream(kind, m, pbuf, *objno, start) : r;
}

int widget_rectangle(int kind, const FMTLIBPdfMakerParam& m, double rect[4]) {
    return FmtLibPdfMakerCnvRectangle(kind, rect, m.sig.rect, m.sig.rotate, m.sig.media);
}

// A form the size of the widget that draws the given forms.
int put_widget_form(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t* objno,
                    const char* xobjects, const char* content) {
    double rect[4];
    const int r = widget_rectangle(kind, m, rect);
    if (r != 0) return r;
    char entries[512];
    // The box starts at the origin and keeps only the size of the rectangle: 100 200 300 400
    // becomes "0.00 0.00 200.00 200.00".
    std::snprintf(entries, sizeof entries,
                  "/Resources <<\n/XObject <<\n%s>>\n/ProcSet [ /PDF ]\n>>\n"
                  "%s/BBox [ 0.00 0.00 %.2f %.2f ]\n",
                  xobjects, kIdentity, rect[2] - rect[0], rect[3] - rect[1]);
    return put_form(kind, m, pbuf, objno, entries, content);
}

// The image fitted, turned by the page's rotation, into the widget and centred in it.
void fit_matrix(double iw, double ih, double rw, double rh, int rotate, double matrix[6]) {
    static constexpr double kCos[] = {1, 0, -1, 0};
    static constexpr double kSin[] = {0, 1, 0, -1};
    // Masking with 3 wraps full turns and negative angles: 90 gives 1, 450 gives 5 and then 1, and
    // -90 gives 3.
    const int quarter = (rotate / 90) & 3;
    const double cs = kCos[quarter], sn = kSin[quarter];
    const double c = std::fabs(cs), s = std::fabs(sn);
    // Size of the upright box round the turned image; a quarter turn swaps the sides, so 40 x 20
    // at 90 degrees becomes 20 x 40.
    const double turned_w = ih * s + iw * c;
    const double turned_h = ih * c + iw * s;
    // The smaller ratio keeps the whole image inside. In a 200 x 200 widget the 20 x 40 box allows
    // 10 and 5, so k is 5.
    double k = std::fmin(rw / turned_w, rh / turned_h);
    k = k < kMinScale ? kMinScale : k > kMaxScale ? kMaxScale : k;
    const double mx = (rw - turned_w * k) / 2;
    const double my = (rh - turned_h * k) / 2;
    // Turning about the origin moves the image to negative coordinates, and the shift brings it
    // back. With k = 5 and a 40 x 20 image at 90 degrees, mx is 50 and tx is 50 + 20 * 5 = 150, so
    // the image covers x from 50 to 150 and y from 0 to 200.
    double tx = mx, ty = my;
    if (quarter == 1) tx = mx + ih * k;
    if (quarter == 2) tx = mx + iw * k, ty = my + ih * k;
    if (quarter == 3) ty = my + iw * k;
    const double scale[6] = {k, 0, 0, k, 0, 0};
    // Subtracting from 0.0 instead of negating avoids a negative zero, which would be printed as
    // "-0.000000" in the matrix.
    const double turn[6] = {cs, sn, 0.0 - sn, cs, tx, ty};
    // The shift is already in widget units, so the scale has to act first; the other way round, tx
    // and ty would be multiplied by k as well.
    FmtLibPdfUtilMultiplyCTM(0, scale, turn, matrix);
}

}  // namespace

extern "C" {

// Runs over several calls. The first opens the image file and writes the header, later ones copy
// data until the buffer runs low, and the call that reads the end of the file writes the trailer.
// The caller empties the buffer and calls again as long as it gets FMTLIB_PDF_MAKER_MORE.
int FmtLibPdfMakerFileAppeaData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileAppeaData", false);
    if (r != 0 || !wanted(*maker)) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // A status left closed by an earlier image or form goes through the page reset first, since
    // the file is opened only at status NONE.
    if (m.image.status == FMTLIB_PDF_IMAGE_CLOSED) {
        r = FmtLibPdfMakerInitPageParam(kind, maker);
        if (r != 0) return r;
    }
    if (m.image.status == FMTLIB_PDF_IMAGE_NONE) {
        r = FmtLibPdfDiskOpen(kind, m.sig.appea_disk, m.sig.appea_file);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileAppeaData() DiskOpen err\n");
            return r;
        }
        r = FmtLibPdfMakerImageHeader(kind, maker, pbuf, &m.sig.appea);
        if (r != 0) return r;
        // Read once the header has created the object; FmtLibPdfMakerFileN2 refers to the image by
        // this number.
        m.sig.appea_objno = m.object.count;
        return FMTLIB_PDF_MAKER_MORE;
    }
    if (!layer_open(m)) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileAppeaData() Sequence(Image status = %d).\n",
                  m.image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // Room is tested before each read, so no block is taken from the file without being passed on.
    while (!room_low(*pbuf)) {
        const int n = FmtLibPdfDiskRead(kind, m.sig.appea_disk, m.scratch, sizeof m.scratch);
        if (n < 0) return n;
        if (n == 0) {
            r = FmtLibPdfMakerImageTrailer(kind, maker, pbuf);
            return r == 0 ? FmtLibPdfDiskClose(kind, m.sig.appea_disk) : r;
        }
        r = FmtLibPdfMakerImageData(kind, maker, pbuf, m.scratch, n);
        if (r != 0) return r;
    }
    return FMTLIB_PDF_MAKER_MORE;
}

int FmtLibPdfMakerFileN0(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    const int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileN0", false);
    if (r != 0 || !wanted(*maker)) return r;
    char entries[256];
    std::snprintf(entries, sizeof entries,
                  "/Resources <<\n/ProcSet [ /PDF ]\n>>\n%s/BBox [ 0.00 0.00 100.00 100.00 ]\n",
                  kIdentity);
    // put_form passes the content through "%s", so this percent sign is plain text: it starts a
    // PDF comment and the form draws nothing.
    return put_form(kind, *maker, pbuf, &maker->sig.n0_objno, entries, "% DSBlank\n");
}

int FmtLibPdfMakerFileN2(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileN2", false);
    if (r != 0 || !wanted(*maker)) return r;
    FMTLIBPdfMakerParam& m = *maker;
    double rect[4];
    r = widget_rectangle(kind, m, rect);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileN2() FmtLibPdfMakerCnvRectangle() err.\n");
        return r;
    }
    const FMTLIBPdfMakerLayer& image = m.sig.appea;
    double t[6];
    // Must run after the image step, which supplies the object number used below. The matrix maps
    // image pixels to the widget, while the box stays in pixels.
    fit_matrix(image.width, image.height, rect[2] - rect[0], rect[3] - rect[1], m.sig.rotate, t);
    const bool colour =
        image.color_space == FMTLIB_PDF_CS_RGB || image.color_space == FMTLIB_PDF_CS_YCC;
    char entries[512];
    std::snprintf(entries, sizeof entries,
                  "/Name /FRM\n/Resources <<\n/XObject <<\n/Im0 %d 0 R\n>>\n/ProcSet [ /PDF %s ]\n"
                  ">>\n/Matrix [ %4.6f %4.6f %4.6f %4.6f %4.6f %4.6f ]\n"
                  "/BBox [ 0.00 0.00 %d.00 %d.00 ]\n",
                  m.sig.appea_objno, colour ? "/ImageC" : "/ImageB", t[0], t[1], t[2], t[3], t[4],
                  t[5], image.width, image.height);
    char content[128];
    // An image is drawn as a unit square, so it is first enlarged to its pixel size, such as 40 by
    // 20, to fill the box exactly; the form's matrix then does the fitting.
    std::snprintf(content, sizeof content, "q\n%d.00 0 0 %d.00 0.00 0.00 cm\n/Im0 Do\nQ\n",
                  image.width, image.height);
    return put_form(kind, m, pbuf, &m.sig.n2_objno, entries, content);
}

int FmtLibPdfMakerFileSecondLv(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    const int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileSecondLv", false);
    if (r != 0 || !wanted(*maker)) return r;
    char xobjects[64];
    // Both numbers are set by the steps for n0 and n2, so those have to come first. n2 is drawn
    // after n0 and so lies on top.
    std::snprintf(xobjects, sizeof xobjects, "/n0 %d 0 R\n/n2 %d 0 R\n", maker->sig.n0_objno,
                  maker->sig.n2_objno);
    return put_widget_form(kind, *maker, pbuf, &maker->sig.frm_objno, xobjects,
                           "q\n1.00 0 0 1.00 0.00 0.00 cm\n/n0 Do\nQ\n"
                           "q\n1.00 0 0 1.00 0.00 0.00 cm\n/n2 Do\nQ\n");
}

int FmtLibPdfMakerFileTopLv(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    const int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileTopLv", false);
    if (r != 0 || !wanted(*maker)) return r;
    char xobjects[64];
    // Needs the number stored by FmtLibPdfMakerFileSecondLv, so it comes last of the four forms.
    std::snprintf(xobjects, sizeof xobjects, "/FRM %d 0 R\n", maker->sig.frm_objno);
    return put_widget_form(kind, *maker, pbuf, &maker->sig.top_objno, xobjects,
                           "q\n1.00 0 0 1.00 0.00 0.00 cm\n/FRM Do\nQ\n");
}

}  // extern "C"
