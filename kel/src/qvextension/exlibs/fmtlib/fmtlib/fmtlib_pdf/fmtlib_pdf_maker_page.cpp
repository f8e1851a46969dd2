// The end of a page: its image content stream (translation and placement of every layer) and
// its page object.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_maker;

// Limits of a MediaBox side in points; the upper one is 200 inches.
constexpr double kMinSide = 3.0;
constexpr double kMaxSide = 14400.0;

// One pixel at 600 dpi is 0.12 points and becomes 3.00. The page's content then has to be moved to
// match, which put_translation does.
double clamp_side(double v) { return v < kMinSide ? kMinSide : v > kMaxSide ? kMaxSide : v; }

// Common entry check of both page steps. A resolution of 0 must be stopped here because converting
// pixels to points divides by it.
int check_page_call(int kind, const FMTLIBPdfMakerParam* m, const FMTLIBPdfOutBuf* pbuf,
                    FMTLIBPdfMakerPair resolution, const char* name) {
    const int r = check_step(kind, m, pbuf, name, true);
    if (r != 0) return r;
    if (resolution.x <= 0 || resolution.y <= 0) {
        MAKER_ERR(kind, "%s() Data error(resolution = %d, %d).\n", name, resolution.x,
                  resolution.y);
        return FMTLIB_PDF_ERR_DATA;
    }
    return 0;
}

// The translation of the page's content, "q" and "cm" when it moves anything.
int put_translation(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                    FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair res) {
    // The geometry holds paper width, paper height, x offset and y offset in hundredths of a
    // millimetre, so an x offset of 100 is 2.83 points.
    const int32_t paper_height = m.page.geometry[1];
    const int32_t x_offset = m.page.geometry[2];
    const int32_t y_offset = m.page.geometry[3];
    const double tx = mm100_points(x_offset);
    double h = 0;
    double ty = 0;
    if (paper_height != 0) {
        h = mm100_points(paper_height);
        // With a paper height, the image's top is placed y_offset below the paper's top: 29700
        // high, offset 2000, image 100 pixels at 100 dpi gives 841.89 - 56.69 - 72 = 713.20.
        ty = top_placement(paper_height, y_offset, size.y, res.y);
    } else {
        h = points(size.y, res.y);
        // Without a paper height the page is as high as the image, and a positive offset moves it
        // down, hence the negative divisor: 2540 gives -72 points.
        ty = static_cast<double>(static_cast<float>(y_offset) * 72.0f / -2540.0f);
    }
    // Keeps the content at the top when put_page_head clamps the height: a page 0.12 points high
    // becomes 3 high, so ty grows by 2.88.
    shift_for_clamp(h, ty);
    // An offset of 0 makes ty negative zero, which also compares equal to 0, so an unmoved page
    // gets no "q".
    if (tx == 0 && ty == 0) return 0;
    // Tells FmtLibPdfMakerPageImageContent to write the closing "Q". It is kept in the maker
    // because that may happen in a later call.
    m.page.translated = 1;
    return put_stream_line(kind, m, pbuf, objno, "q\n1.00 0 0 1.00 %.2f %.2f cm\n", tx, ty);
}

int put_fill_colour(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                    const FMTLIBPdfMakerLayer& layer) {
    if (layer.color_space == FMTLIB_PDF_CS_GRAY) {
        const float gray = static_cast<float>(layer.fill[0]) / 255.0f;
        return put_stream_line(kind, m, pbuf, objno, "%.4f g\n", static_cast<double>(gray));
    }
    // The first component goes into the lowest byte, the order the colour conversion is given
    // here; the result is written as RGB whatever the layer's colour space.
    const uint32_t colour = layer.fill[0] | layer.fill[1] << 8 | layer.fill[2] << 16;
    double red = 0, green = 0, blue = 0;
    FmtLibPdfUtilAbcToDoubleRgb(kind, &red, &green, &blue, colour, layer.color_space);
    return put_stream_line(kind, m, pbuf, objno, "%.4f %.4f %.4f rg\n", red, green, blue);
}

// Each layer is enclosed in "q" and "Q", so its matrix and fill colour do not carry over to the
// next one.
int put_layer(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
              const FMTLIBPdfMakerLayer& layer, FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair res) {
    int r = put_stream_line(kind, m, pbuf, objno, "q\n");
    // An image mask is painted in the current fill colour, so it needs one set just like a plain
    // fill; other images bring their own colours.
    if (r == 0 && (layer.kind == FMTLIB_PDF_LAYER_MASK || layer.kind == FMTLIB_PDF_LAYER_FILL)) {
        r = put_fill_colour(kind, m, pbuf, objno, layer);
    }
    const double w = points(layer.placed_width, res.x);
    const double h = points(layer.placed_height, res.y);
    if (r == 0 && layer.kind == FMTLIB_PDF_LAYER_FILL) {
        r = put_stream_line(kind, m, pbuf, objno, "1 i\n0 0 %.2f %.2f re\nf\n", w, h);
    } else if (r == 0) {
        const double x = points(layer.x, res.x);
        // Layers are placed from the top and PDF counts from the bottom: page height 50, layer
        // height 8 and y 20 leave 22 pixels, which at 100 dpi are 15.84 points.
        const double y = points(size.y - layer.placed_height - layer.y, res.y);
        // An image fills the unit square, so the matrix gives it its size and place. The name /Im
        // with the object number must match the /XObject entry that FmtLibPdfMakerPagePage writes.
        r = put_stream_line(kind, m, pbuf, objno, "%.2f 0 0 %.2f %.2f %.2f cm\n/Im%d Do\n", w, h, x,
                            y, layer.objno);
    }
    return r == 0 ? put_stream_line(kind, m, pbuf, objno, "Q\n") : r;
}

// "/Font" of a page with OCR text: one single-byte font, the four fonts of the text
// interface's two-byte class, or a horizontal and a vertical font.
int put_fonts(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno) {
    const uint32_t c = m.page.lang_class;
    const int32_t* f = m.page.font_objno;
    // For the single-byte classes the font's number is also its object number; the other branches
    // look the object up with font_object.
    if (c == 1 || c == 2 || c == 4 || c == 8 || c == 16) {
        return put_line(kind, m, pbuf, objno, "/Font << /F%d %d 0 R >>\n", f[0], f[0]);
    }
    // All four are listed because take_font may switch between 15/16 and 23/24 at any font record.
    if (m.page.ocr_mode[1] == 1 && (c == 0x10000 || c == 0x100000)) {
        return put_line(kind, m, pbuf, objno,
                        "/Font << /F%d %d 0 R /F%d %d 0 R /F%d %d 0 R /F%d %d 0 R >>\n", 15,
                        font_object(m, 15), 16, font_object(m, 16), 23, font_object(m, 23), 24,
                        font_object(m, 24));
    }
    return put_line(kind, m, pbuf, objno, "/Font << /F%d %d 0 R /F%d %d 0 R >>\n", f[0],
                    font_object(m, f[0]), f[1], font_object(m, f[1]));
}

// Everything of the page object before its XObject entries.
int put_page_head(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, FMTLIBPdfMakerPair size,
                  FMTLIBPdfMakerPair res) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    const int32_t objno = m.page.page_objno = m.object.count;
    const int32_t* paper = m.page.geometry;
    // A given paper size wins over the image's size, separately for width and height.
    const double width = clamp_side(paper[0] != 0 ? mm100_points(paper[0]) : points(size.x, res.x));
    const double height =
        clamp_side(paper[1] != 0 ? mm100_points(paper[1]) : points(size.y, res.y));
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno, "/Type /Page\n/MediaBox [ 0.00 0.00 %.2f %.2f ]\n",
                     width, height);
    }
    // page.num is still the zero-based index of this page, while sig.pageNum counts from 1. The
    // matching page gets the /Annots entry, and its rotation and box are kept for the signature.
    if (r == 0 && m.page.num == m.sig.pageNum - 1) {
        r = put_line(kind, m, pbuf, objno, "/Annots %d 0 R\n", kAnnotsObj);
        m.sig.rotate = m.page.rotate;
        m.sig.media[0] = width;
        m.sig.media[1] = height;
    }
    if (r == 0) r = put_line(kind, m, pbuf, objno, "/Contents [ %d 0 R", m.page.content_objno);
    // The text layer follows the image content in the array, so it is drawn after it.
    if (r == 0 && m.page.ocr_content_objno != 0) {
        r = put_line(kind, m, pbuf, objno, " %d 0 R", m.page.ocr_content_objno);
    }
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno, " ]\n/Parent %d 0 R\n/Rotate %d\n/Resources <<\n",
                     kPagesObj, m.page.rotate);
    }
    const uint8_t p = m.page.procset;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno, "/ProcSet [ /PDF%s%s%s ]\n",
                     (p & FMTLIB_PDF_PROCSET_B) != 0 ? " /ImageB" : "",
                     (p & FMTLIB_PDF_PROCSET_C) != 0 ? " /ImageC" : "",
                     (p & FMTLIB_PDF_PROCSET_TEXT) != 0 ? " /Text" : "");
    }
    if (r == 0 && m.page.ocr_content_objno != 0) r = put_fonts(kind, m, pbuf, objno);
    // Leaves /XObject, /Resources and the page dictionary open; the caller adds the image entries
    // and closes all three.
    return r == 0 ? put_line(kind, m, pbuf, objno, "/XObject <<\n") : r;
}

}  // namespace

extern "C" {

int FmtLibPdfMakerPageImageContent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                   FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution) {
    int r = check_page_call(kind, maker, pbuf, resolution, "FmtLibPdfMakerPageImageContent");
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // Holds the index of the next layer after a yield, or a negative value for a new page. It is
    // cleared at once, so just a yield sets it again.
    int32_t from = m.resume;
    m.resume = -1;
    if (from < 0) {
        from = 0;
        r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
        m.page.content_objno = m.object.count;
        if (r == 0) r = open_stream(kind, m, pbuf, m.page.content_objno, &m.page.content_start);
        if (r == 0) r = put_translation(kind, m, pbuf, m.page.content_objno, size, resolution);
        if (r != 0) return r;
    }
    const int32_t objno = m.page.content_objno;
    // The second bound keeps the index inside param_tbl, since image_num also counts a layer that
    // was refused for lack of space.
    for (int32_t i = from; i < m.image.image_num && i < FMTLIB_PDF_MAKER_LAYERS; ++i) {
        // Room is checked between layers, so a layer is written whole or left for the next call.
        if (room_low(*pbuf)) {
            m.resume = i;
            return FMTLIB_PDF_MAKER_MORE;
        }
        r = put_layer(kind, m, pbuf, objno, m.image.param_tbl[i], size, resolution);
        if (r != 0) return r;
    }
    if (m.page.translated == 1) {
        r = put_stream_line(kind, m, pbuf, objno, "Q\n");
        m.page.translated = 0;
    }
    return r == 0 ? close_stream(kind, m, pbuf, objno, m.page.content_start) : r;
}

int FmtLibPdfMakerPagePage(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                           FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution) {
    // The content stream must exist before the page object that refers to it. Null pointers pass
    // this test unread and are left to check_page_call.
    if (maker != nullptr && pbuf != nullptr && maker->page.content_objno == 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerPagePage() Sequence(Need ContentStreams for PageObject).\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    int r = check_page_call(kind, maker, pbuf, resolution, "FmtLibPdfMakerPagePage");
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    int32_t from = m.resume;
    m.resume = -1;
    if (from < 0) {
        from = 0;
        // Font objects are written before the page object starts, as one indirect object cannot be
        // put inside another.
        r = put_own_fonts(kind, m, pbuf);
        if (r == 0) r = put_page_head(kind, m, pbuf, size, resolution);
        if (r != 0) return r;
    }
    const int32_t objno = m.page.page_objno;
    for (int32_t i = from; i < m.image.image_num && i < FMTLIB_PDF_MAKER_LAYERS; ++i) {
        const FMTLIBPdfMakerLayer& layer = m.image.param_tbl[i];
        // A fill is drawn by path operators and has no image object to list.
        if (layer.kind == FMTLIB_PDF_LAYER_FILL) continue;
        if (room_low(*pbuf)) {
            m.resume = i;
            return FMTLIB_PDF_MAKER_MORE;
        }
        r = put_line(kind, m, pbuf, objno, "/Im%d %d 0 R\n", layer.objno, layer.objno);
        if (r != 0) return r;
    }
    r = put_line(kind, m, pbuf, objno, ">>\n>>\n>>\nendobj\n");
    if (r != 0) return r;
    // Makes the next page write its own content stream before this step accepts it.
    m.page.content_objno = 0;
    // Checked before the store below, which would otherwise write past the page table.
    if (m.page.num >= m.page.max_pages) {
        MAKER_ERR(kind, "FmtLibPdfMakerPagePage() Page error(page = %d).\n", m.page.num);
        MAKER_ERR(kind, "FmtLibPdfMakerPagePage() Page error(max_page = %d).\n", m.page.max_pages);
        return FMTLIB_PDF_ERR_SPACE;
    }
    m.page.objno_tbl[m.page.num++] = objno;
    return 0;
}

}  // extern "C"
