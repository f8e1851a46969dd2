// The invisible OCR text of a page: a content stream of text operators in rendering mode 3,
// one block per OCR-text record, each string stretched over its box.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

using namespace fmtlib_l_pdf_parts;
using fmtlib_pdf_maker::points;

// The status FmtLibNavoGetData reports when the records run out; put_records ends the text object
// on it rather than failing.
constexpr uint32_t kEndOfFile = 5;
constexpr const char* kTail = ") Tj\n";

// Matched against the kind of a decoded record. Another kind stops the page with
// FMTLIB_PDF_ERR_DATA.
enum RecordKind { kFont = 0, kLine = 1, kString = 2 };

// The record coordinate space: pixels of the page image, y from the top, turned with the text.
struct Geometry {
    // Extent along y in pixels, from which record y values are subtracted. It is 64 bits wide so
    // that the difference is formed before it is narrowed.
    int64_t height;
    int32_t rx;
    int32_t ry;
};

// What one record leaves behind for the next ones. A fresh state starts with font 0, no baseline
// and no open graphics state.
struct TextState {
    int32_t font = 0;
    bool baseline_set = false;  // the next string sets it, as after a line record
    double baseline = 0;
    // Set once "q" and a "cm" have gone out, so that put_records knows a closing "Q" is due.
    bool matrix = false;
};

int32_t as_int(int64_t v) { return static_cast<int32_t>(v); }

// At 90 or 270 degrees the text runs along the other page axis, so the page width becomes the
// height and the two resolutions change places. A page of 2480 x 3508 pixels gives height 2480
// when turned and 3508 otherwise.
Geometry geometry(const L_PDF_PageParam& page, int32_t rotate) {
    const bool turned = rotate == 90 || rotate == 270;
    const int32_t xres = as_int(page.xres), yres = as_int(page.yres);
    return turned ? Geometry{page.width, yres, xres} : Geometry{page.height, xres, yres};
}

// Opens the text object. The rotation matrix has to stand before "BT", since PDF does not allow
// "cm" inside a text object. A rotation that text_rotation refuses is logged and the text goes out
// unrotated; t.matrix then stays false and no "Q" is written at the end.
int open_text(int kind, Stream& s, const L_PDF_PageParam& page, int32_t rotate, TextState& t) {
    constexpr const char* kOpen = "BT\n/F0 1 Tf\n3 Tr\n";
    if (rotate == 0) return s.print(kind, "%s", kOpen);
    double ctm[6];
    const double w = points(as_int(page.width), as_int(page.xres));
    const double h = points(as_int(page.height), as_int(page.yres));
    if (!fmtlib_pdf_maker::text_rotation(kind, rotate, w, h, ctm)) {
        PARTS_ERR(kind, "Parts_CTMSet().\n");
        PARTS_ERR(kind, "navo_rotate error = %d.\n", rotate);
        return s.print(kind, "%s", kOpen);
    }
    t.matrix = true;
    return s.print(kind, "q\n%.2f %.2f %.2f %.2f %.2f %.2f cm\n%s", ctm[0], ctm[1], ctm[2], ctm[3],
                   ctm[4], ctm[5], kOpen);
}

int font_error(int kind) {
    PARTS_ERR(kind, "PdfMakerParseNavoData().\n");
    PARTS_ERR(kind, "Font point error.\n");
    return FMTLIB_L_PDF_ERR_SPACE;
}

// Guards the table against indices taken from the file; callers turn the null result into a font
// error.
const FMTLIBMpFont* font_entry(const FMTLIBMpParam& navo, int32_t index) {
    return index >= 0 && index < FMTLIB_MP_FONTS ? &navo.font[index] : nullptr;
}

int take_font(int kind, Stream& s, const FMTLIBMpParam& navo, const FMTLIBMpData& d, TextState& t) {
    const FMTLIBMpFont* f = font_entry(navo, d.value1);
    if (f == nullptr || f->point_size == 0) return font_error(kind);
    t.font = d.value1;
    return s.print(kind, f->direction != 0 ? "/F1 %d Tf\n" : "/F0 %d Tf\n", f->point_size);
}

// The string's width in thousandths of the font size, through the plain writer's width
// tables and two-byte recognition.
int string_width(int kind, int32_t lang, const FMTLIBMpData& d, bool vertical, double* width) {
    uint32_t char_set = 0;
    int32_t font_width = 0;
    int r = Parts_charSetSet(kind, lang, &char_set, &font_width);
    if (r != 0) {
        PARTS_ERR(kind, "Parts_charSetSet() ret error.\n");
        return r;
    }
    // The character sets handed to the width calculation. Another one is refused here, because
    // without a width the string cannot be scaled to its box.
    switch (char_set) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 0x10:
        case 0x10000:
        case 0x20000:
        case 0x40000:
        case 0x80000:
            *width = FmtLibPdfMakerCalStrWidth(kind, char_set, d.text, d.length, vertical ? 1 : 0);
            return 0;
        default:
            PARTS_ERR(kind, "Parts_StrWidth() error .\n");
            PARTS_ERR(kind, "charSet = %d.\n", static_cast<int>(char_set));
            PARTS_ERR(kind, "CalStrWidth() error.\n");
            return FMTLIB_L_PDF_ERR_SPACE;
    }
}

// The text matrix of a string placed at its start and stretched to its end.
int format_matrix(int kind, const FMTLIBMpData& d, const Geometry& g, bool vertical, double e,
                  TextState& t, const FMTLIBPdfBuffer& work, int* length) {
    // value1 and value3 are the left and right edges, value2 and value4 the top and bottom. PDF
    // counts y from below, hence the subtraction: bottom 160 on a height of 3508 at 300 dpi is
    // 3348 pixels, or 803.52 points.
    const double xs = points(d.value1, g.rx), xe = points(d.value3, g.rx);
    const double top = points(as_int(g.height - d.value2), g.ry);
    const double bottom = points(as_int(g.height - d.value4), g.ry);
    // The first string after a line record fixes the baseline and later strings of that line reuse
    // it, so they stay level though their boxes differ. A value5 of 0 means none was given: the
    // box bottom serves for text across, the middle between left and right for text down. With
    // value5 150 and height 3508 at 300 dpi it is 805.92 points.
    if (!t.baseline_set) {
        const int32_t b = d.value5;
        t.baseline = vertical ? (b != 0 ? points(b, g.rx) : (xs + xe) / 2)
                              : (b != 0 ? points(as_int(g.height - b), g.ry) : bottom);
        t.baseline_set = true;
    }
    char* out = reinterpret_cast<char*>(work.buf);
    // The scale is box extent over natural text extent, along the writing direction alone. A
    // 72-point box and 13.34 points of text give 5.40. The format ends in an open parenthesis
    // because the escaped string is appended right behind it.
    const int n = vertical ? std::snprintf(out, work.size, "1 0 0 %.2f %.2f %.2f Tm\n(",
                                           (top - bottom) / e, t.baseline, top)
                           : std::snprintf(out, work.size, "%.2f 0 0 1 %.2f %.2f Tm\n(",
                                           (xe - xs) / e, xs, t.baseline);
    // snprintf returns the length it needed, so a value at or above the size means the line was
    // cut.
    if (n < 0 || static_cast<uint32_t>(n) >= work.size) {
        PARTS_ERR(kind, "Parts_StringSet() line too long.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    *length = n;
    return 0;
}

int put_string(int kind, Stream& s, const L_PDF_PageParam& page, const FMTLIBMpParam& navo,
               const FMTLIBMpData& d, const Geometry& g, TextState& t) {
    const FMTLIBMpFont* f = font_entry(navo, t.font);
    if (f == nullptr) return font_error(kind);
    // Checked before the width and escape calls, which read d.length bytes of the text.
    if (d.length < 0 || d.length > FMTLIB_MP_TEXT_SIZE) {
        PARTS_ERR(kind, "PdfMakerParseNavoData() string length error.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const bool vertical = f->direction != 0;
    double width = 0;
    int r = string_width(kind, page.lang, d, vertical, &width);
    if (r != 0) return r;
    // A string without width would put an infinite scale into the matrix.
    const double e = f->point_size * width / 1000.0;
    if (e == 0) {
        PARTS_ERR(kind, "PdfMakerParseNavoData() string width error.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // The whole line is put together in the work buffer as matrix, escaped text and tail, then
    // sent as one block.
    const FMTLIBPdfBuffer& work = s.parts.buffers.work;
    int head = 0;
    r = format_matrix(kind, d, g, vertical, e, t, work, &head);
    if (r != 0) return r;
    uint32_t escaped = 0;
    // format_matrix has made sure that head is below the buffer size, so this cannot wrap.
    const uint32_t room = work.size - static_cast<uint32_t>(head);
    r = Parts_EscapeSet(kind, d.text, static_cast<uint32_t>(d.length), work.buf + head, room,
                        &escaped);
    const std::size_t tail = std::strlen(kTail);
    // The tail is copied without a terminating zero, so exactly its five characters must still
    // fit.
    if (r != 0 || room - escaped < tail) {
        PARTS_ERR(kind, "Parts_EscapeSet() error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    std::memcpy(work.buf + head + escaped, kTail, tail);
    return s.block(kind, work.buf,
                   static_cast<uint32_t>(head) + escaped + static_cast<uint32_t>(tail));
}

// Every record of the file up to its end, then "ET" (and "Q" after a matrix).
int put_records(int kind, Stream& s, const L_PDF_PageParam& page, const FMTLIBMpParam& navo,
                FILE* file, TextState& t) {
    // Uses the rotation of the OCR-text file, the same value open_text received, so coordinates
    // and matrix agree.
    const Geometry g = geometry(page, navo.rotate);
    FMTLIBMpData d{};
    for (;;) {
        uint32_t status = 0;
        const int got = FmtLibNavoGetData(file, &d, &status);
        // Tested before the return value, so reaching the end counts as success whatever the call
        // returned.
        if (status == kEndOfFile) return s.print(kind, t.matrix ? "ET\nQ\n" : "ET\n");
        if (got != 0 || status != 0) return FMTLIB_L_PDF_ERR_SPACE;
        int r = 0;
        switch (d.kind) {
            case kFont:
                r = take_font(kind, s, navo, d, t);
                break;
            case kLine:
                // A line record writes nothing; it makes the next string work out a new baseline.
                t.baseline_set = false;
                break;
            case kString:
                r = put_string(kind, s, page, navo, d, g, t);
                break;
            default:
                PARTS_ERR(kind, "MP parameter type error(%d).\n", d.kind);
                return FMTLIB_PDF_ERR_DATA;
        }
        if (r != 0) return r;
    }
}

}  // namespace

extern "C" {

// Writes the text object and then its length object. Records are read from the file's current
// position, so the parameters must have been read from it already. The first failure skips the
// remaining steps and its code is returned.
int FmtLib_L_PDF_Creator_Parts_OcrText(int kind, const L_PDF_PartsContext* parts,
                                       const FMTLIBMpParam* navo, FILE* navo_file) {
    if (parts == nullptr || parts->disk == nullptr || parts->counter == nullptr ||
        parts->page == nullptr || parts->buffers.work.buf == nullptr || navo == nullptr ||
        navo_file == nullptr) {
        PARTS_ERR(kind, "Parts_OcrText() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    const L_PDF_PageParam& page = *parts->page;
    L_PDF_Disk* disk = parts->disk;
    const FMTLIBPdfBuffer& work = parts->buffers.work;
    // Taken before the counter is handed on. The length object follows directly and gets own + 1,
    // which the dictionary names before the length is known.
    const uint32_t own = parts->counter->number;
    const bool deflated = page.textComp == FMTLIB_L_PDF_DEFLATE;
    int r = FmtLib_L_PDF_Disk_ObjectStart(kind, disk, FMTLIB_L_PDF_KIND_OCR_TEXT, parts->counter);
    if (r == 0) {
        r = put_line(kind, disk, work, "Parts_OcrText", "/Length %u 0 R\n%s", own + 1,
                     deflated ? "/Filter /FlateDecode\n" : "");
    }
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamStart(kind, disk);
    // Counts the stream's bytes from here on; the total becomes the content of the length object.
    Stream s{*parts, page.textComp};
    TextState t;
    if (r == 0) r = s.start(kind, FMTLIB_L_PDF_DATA_STREAM);
    if (r == 0) r = open_text(kind, s, page, navo->rotate, t);
    if (r == 0) r = put_records(kind, s, page, *navo, navo_file, t);
    if (r == 0) r = s.end(kind);
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamEnd(kind, disk);
    if (r == 0)
        r = FmtLib_L_PDF_Disk_ObjectEnd(kind, disk, FMTLIB_L_PDF_KIND_OCR_TEXT, parts->counter);
    return r == 0 ? put_length_object(kind, *parts, FMTLIB_L_PDF_KIND_OCR_LENGTH, s.written) : r;
}

}  // extern "C"
