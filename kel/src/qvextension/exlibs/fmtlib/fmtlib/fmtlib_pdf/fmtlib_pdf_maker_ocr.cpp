// The page's invisible text layer: a content stream of its own, written at page end from the
// page's OCR text file (OCR file mode) or from the text facility's records (text-interface
// mode), resumable record by record when the output buffer runs low.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_maker;

// Longest string, in bytes before escaping, that put_string accepts: 16383 passes and 16384 is
// refused in both modes.
constexpr int32_t kMaxString = 16383;
constexpr double kPi = 3.14159265358979323846;

// ocr_mode[0] switches the layer on at all, while ocr_mode[1] chooses where its records come from:
// 1 takes the linked list in memory, any other value the page's OCR file.
bool text_interface(const FMTLIBPdfMakerParam& m) { return m.page.ocr_mode[1] == 1; }

// Declared apart from the definition to carry the format attribute: parameter 4 is the format, and
// the values checked against it start at 5.
int put_text_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const char* format, ...)
    FMTLIB_PRINTF(4, 5);

// A line of the layer, written as content data of the text object.
int put_text_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const char* format,
                  ...) {
    va_list args;
    va_start(args, format);
    // The formatted text lands in m.word, which put_string also uses to build its operand, so a
    // line has to be handed on before the next one is formatted. Text longer than the buffer is
    // cut.
    std::vsnprintf(m.word, sizeof m.word, format, args);
    va_end(args);
    // The first of the two closing flags is 1 here and in put_string; close_layer passes 0 there
    // with its empty last piece.
    return FmtLibPdfMakerPutWordMain(kind, &m, pbuf, m.word, m.page.ocr_content_objno,
                                     FMTLIB_PDF_DATA_CONTENT, 1, 1);
}

int header_error(int kind) {
    MAKER_ERR(kind, "FmtLibPdfMakerPageOCRContent() FmtLibPdfMakerParseNavoHeader() err\n");
    return FMTLIB_PDF_ERR_DATA;
}

// Logs the specific cause before the general line and returns the data error, so a caller can
// report and leave in one statement. The message goes through "%s" and is not read as a format.
int data_error(int kind, const char* message) {
    MAKER_ERR(kind, "%s", message);
    MAKER_ERR(kind, "FmtLibPdfMakerPageOCRContent() FmtLibPdfMakerParseNavoData() err\n");
    return FMTLIB_PDF_ERR_DATA;
}

// Both modes fill the same type of block, so rotation, character set and font table are read
// through here without asking for the mode again.
const FMTLIBMpParam& params(const FMTLIBPdfMakerParam& m) {
    return text_interface(m) ? m.text.mp : m.text.file_mp;
}

// Whether the file's character set fits the page's font class.
bool charset_fits(int32_t char_set, uint32_t font_class) {
    // Sets 7, 8 and 9 each fit two font classes, the others one: set 7 passes with 0x40000 or
    // 0x400000. Number 5 has no case and is refused like an unknown set.
    switch (char_set) {
        case 0:
            return font_class == 1;
        case 1:
            return font_class == 2;
        case 2:
            return font_class == 4;
        case 3:
            return font_class == 8;
        case 4:
            return font_class == 16;
        case 6:
            return font_class == 0x10000;
        case 7:
            return font_class == 0x40000 || font_class == 0x400000;
        case 8:
            return font_class == 0x20000 || font_class == 0x200000;
        case 9:
            return font_class == 0x80000 || font_class == 0x800000;
        case 10:
            return font_class == 0x100000;
        default:
            return false;
    }
}

// The parameter block: from the page's OCR file, or the text facility's loaded record.
int load_parameters(int kind, FMTLIBPdfMakerParam& m) {
    if (text_interface(m)) {
        // In text-interface mode nothing is read here: the block must already be loaded when the
        // page ends.
        if (m.text.mp.loaded == 0) return header_error(kind);
    } else {
        // The file stays open after this function, since next_record reads the records that follow
        // the parameters from the same handle. close_layer deletes it.
        int r = FmtLibPdfDiskOpen(kind, m.page.ocr_disk, m.page.ocr_file);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerPageOCRContent() DiskOpen err\n");
            return r;
        }
        uint32_t status = 0;
        // Cleared first, so that a font or rotation of an earlier page's file cannot remain in the
        // block.
        std::memset(&m.text.file_mp, 0, sizeof m.text.file_mp);
        if (FmtLibNavoGetParameter(m.page.ocr_disk->file, &m.text.file_mp, &status) != 0) {
            return header_error(kind);
        }
    }
    const FMTLIBMpParam& mp = params(m);
    if (!charset_fits(mp.char_set, m.page.lang_class)) {
        MAKER_ERR(kind, "FmtLibPdfMakerCheckCharSet() charSet error(navo=%d, core=%d).\n",
                  mp.char_set, static_cast<int>(m.page.lang_class));
        return header_error(kind);
    }
    return 0;
}

// "q" and the rotation about the page for a text rotation of 90, 180 or 270.
int put_rotation(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, FMTLIBPdfMakerPair size,
                 FMTLIBPdfMakerPair res) {
    const int32_t rotate = params(m).rotate;
    // Without a rotation neither "q" nor "cm" is written, and the rotated flag is left alone so
    // that close_layer adds no "Q".
    if (rotate == 0) return 0;
    double ctm[6];
    if (!text_rotation(kind, rotate, points(size.x, res.x), points(size.y, res.y), ctm)) {
        MAKER_ERR(kind, "FmtLibPdfMakerPageOCRContent() rotate value err\n");
        return FMTLIB_PDF_ERR_SPACE;
    }
    // Remembered in the maker because the matching "Q" is written by close_layer, possibly in a
    // later call after the buffer ran low.
    m.text.rotated = 1;
    return put_text_line(kind, m, pbuf, "q\n%.2f %.2f %.2f %.2f %.2f %.2f cm\n", ctm[0], ctm[1],
                         ctm[2], ctm[3], ctm[4], ctm[5]);
}

// Object, stream dictionary, rotation and the text object's start.
int open_layer(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, FMTLIBPdfMakerPair size,
               FMTLIBPdfMakerPair res) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    // The object count right after the start is this object's number. put_page_head later lists
    // the layer under /Contents and writes /Font when the number is not zero.
    const int32_t objno = m.page.ocr_content_objno = m.object.count;
    // The filter is an entry of the stream dictionary, so it has to come before open_stream begins
    // the data.
    if (r == 0 && m.flate.content == 1)
        r = put_line(kind, m, pbuf, objno, "/Filter /FlateDecode\n");
    if (r == 0) r = open_stream(kind, m, pbuf, objno, &m.text.stream_start);
    // put_rotation and the text lines below read the parameter block, so it is loaded before them.
    if (r == 0) r = load_parameters(kind, m);
    if (r == 0) r = put_rotation(kind, m, pbuf, size, res);
    if (r == 0) {
        // The first "Tf" uses the horizontal font at size 1 until a font record sets a real one.
        // Render mode 3 neither fills nor strokes the glyphs, which keeps file-mode text
        // selectable but unseen; the text interface brings its own mode.
        r = put_text_line(kind, m, pbuf, "BT\n/F%d %d Tf\n%d Tr\n", m.page.font_objno[0], 1,
                          text_interface(m) ? m.text.render_mode : 3);
    }
    // Makes put_page_head name /Text in the page's /ProcSet.
    m.page.procset |= FMTLIB_PDF_PROCSET_TEXT;
    // The list is rewound on the opening call alone; a resumed call goes on from text.next.
    m.text.next = m.text.first;
    return r;
}

// Handles a font record, whose value1 is an index into the font table. Besides writing "Tf" it
// keeps the size and direction, which string_width and put_matrix use for the strings that follow.
int take_font(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const FMTLIBMpData& d) {
    if (d.value1 < 0 || d.value1 >= FMTLIB_MP_FONTS) {
        return data_error(kind, "FmtLibPdfMakerParseNavoData() Font point error.\n");
    }
    const FMTLIBMpFont& font = params(m).font[d.value1];
    // Faces 6 and 7 replace the font pair with 15/16 or 23/24, horizontal first. Another face
    // keeps the pair that is current, including one set by an earlier record.
    if (text_interface(m) && (font.face == 6 || font.face == 7)) {
        m.page.font_objno[0] = font.face == 6 ? 15 : 23;
        m.page.font_objno[1] = font.face == 6 ? 16 : 24;
    }
    const bool vertical = font.direction == 1;
    const int32_t number = m.page.font_objno[vertical ? 1 : 0];
    if (number == 0) {
        return data_error(kind, vertical
                                    ? "FmtLibPdfMakerParseNavoData() Font_V obj not specified.\n"
                                    : "FmtLibPdfMakerParseNavoData() Font_H obj not specified.\n");
    }
    // A size of 0 would give strings no width, and put_matrix divides by the width.
    if (font.point_size == 0)
        return data_error(kind, "FmtLibPdfMakerParseNavoData() Font point error.\n");
    m.text.vertical = vertical ? 1 : 0;
    m.text.point = font.point_size;
    return put_text_line(kind, m, pbuf, "/F%d %d Tf\n", number, font.point_size);
}

// The colour components of a packed value, the last one in the lowest byte.
int put_colour(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    const int n = m.text.colour_model == 13   ? 1
                  : m.text.colour_model == 2  ? 3
                  : m.text.colour_model == 11 ? 4
                                              : 0;
    if (n == 0) return 0;
    double c[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        // The first component sits highest: with three components, 0xFF8000 yields 0xFF, 0x80 and
        // 0x00 through shifts of 16, 8 and 0.
        const uint32_t byte = (m.text.colour >> (8 * (n - 1 - i))) & 0xFFu;
        c[i] = static_cast<double>(static_cast<float>((byte + 0.05) / 255.0));
    }
    if (n == 1) return put_text_line(kind, m, pbuf, "%.1f g\n", c[0]);
    if (n == 3) return put_text_line(kind, m, pbuf, "%.1f %.1f %.1f rg\n", c[0], c[1], c[2]);
    return put_text_line(kind, m, pbuf, "%.1f %.1f %.1f %.1f k\n", c[0], c[1], c[2], c[3]);
}

// The string's horizontal (or vertical) extent at the current size; 0 when it has none.
double string_width(int kind, const FMTLIBPdfMakerParam& m, const FMTLIBMpData& d) {
    // The summed widths are in thousandths of the font size: a sum of 1500 at size 12 makes 18
    // points.
    const double sum =
        FmtLibPdfMakerCalStrWidth(kind, m.page.lang_class, d.text, d.length, m.text.vertical);
    return sum * m.text.point / 1000.0;
}

// The text matrix of a string: placed at its start, scaled to span to its end.
int put_matrix(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const FMTLIBMpData& d,
               FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair res) {
    // On a quarter turn the text's axes are swapped against the page's, so the two resolutions
    // change places and the page width serves as the height.
    const bool turned = params(m).rotate == 90 || params(m).rotate == 270;
    const int32_t hres = turned ? res.y : res.x, vres = turned ? res.x : res.y;
    const int32_t page_height = turned ? size.x : size.y;
    int32_t end_x = d.value3, end_y = d.value4;
    // An end coordinate of 0 means the extent is not known. The end is then set one font size from
    // the start, and scaling is switched off for this string and the following ones.
    if (end_x == 0 || end_y == 0) {
        end_x = d.value1 + m.text.point;
        end_y = d.value2 + m.text.point;
        m.text.scaling_off = 1;
    }
    const double x = points(d.value1, hres), ex = points(end_x, hres);
    // Records count y downwards and PDF upwards, hence the subtraction: on a page 3508 high at 300
    // dpi, an end at 508 leaves 3000 pixels, or 720 points.
    const double bottom = points(page_height - end_y, vres);
    const bool vertical = m.text.vertical == 1;
    // A negative baseline means none is fixed yet. The first string after a baseline record fixes
    // it, from value5 or else from its own box (bottom edge, or the middle for vertical text), and
    // later strings share it so that a line stays level.
    if (m.text.baseline < 0) {
        const int32_t b = d.value5;
        m.text.baseline = b != 0 ? (vertical ? points(b, hres) : points(page_height - b, vres))
                                 : (vertical ? (x + ex) / 2 : bottom);
    }
    const bool scaled = !text_interface(m) && m.text.scaling_off == 0;
    double width = 1;
    if (!text_interface(m)) {
        width = string_width(kind, m, d);
        // Written as a negated comparison so that NaN is refused along with widths too small to
        // divide by.
        if (!(width > 0.001))
            return data_error(kind, "FmtLibPdfMakerParseNavoData() string width error.\n");
    }
    const double base = m.text.baseline;
    if (!vertical) {
        // Stretches the string's own width to the recorded span: 100 points of span over a width
        // of 80 gives a factor of 1.25.
        return scaled ? put_text_line(kind, m, pbuf, "%.2f 0 0 1 %.2f %.2f Tm\n", (ex - x) / width,
                                      x, base)
                      : put_text_line(kind, m, pbuf, "1 0 0 1 %.2f %.2f Tm\n", x, base);
    }
    // Vertical text starts at the top edge and runs down, so the factor goes into the matrix's y
    // scale and the baseline gives x.
    const double y = points(page_height - d.value2, vres);
    return scaled ? put_text_line(kind, m, pbuf, "1 0 0 %.2f %.2f %.2f Tm\n", (y - bottom) / width,
                                  base, y)
                  : put_text_line(kind, m, pbuf, "1 0 0 1 %.2f %.2f Tm\n", base, y);
}

int put_string(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const FMTLIBMpData& d,
               FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair res) {
    // The two limits are the same, 16383. The text interface also refuses an empty string. The
    // check comes first because measuring and escaping read d.length bytes of the record's text.
    const bool too_long = text_interface(m) ? d.length >= kMaxString + 1 : d.length > kMaxString;
    if (too_long || d.length > FMTLIB_MP_TEXT_SIZE || (text_interface(m) && d.length < 1) ||
        d.length < 0) {
        return data_error(kind, "FmtLibPdfMakerParseNavoData() string length error.\n");
    }
    int r = put_matrix(kind, m, pbuf, d, size, res);
    if (r == 0) r = put_colour(kind, m, pbuf);
    if (r != 0) return r;
    // Escaping starts at byte 1 to leave room for "(", and the 8 bytes held back cover that and
    // the closing operator. The matrix and colour lines must be out by now, as they were formatted
    // in the same buffer.
    uint8_t* escaped = reinterpret_cast<uint8_t*>(m.word) + 1;
    const int n = FmtLibPdfUtilEscape(kind, escaped, static_cast<int32_t>(sizeof m.word) - 8,
                                      d.text, d.length);
    if (n < 0) return FMTLIB_PDF_ERR_SPACE;
    m.word[0] = '(';
    std::memcpy(escaped + n, ") Tj\n", 5);
    // One byte for "(" and five for the tail: "AB" escapes to 2 bytes and gives the 8-byte piece
    // "(AB) Tj\n". The explicit length lets the text contain zero bytes.
    const FMTLIBPdfMakerData piece{static_cast<uint32_t>(n + 6),
                                   reinterpret_cast<const uint8_t*>(m.word)};
    return FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &piece, m.page.ocr_content_objno,
                                     FMTLIB_PDF_DATA_CONTENT, 1, 1);
}

// Font and string records write output; baseline and colour records merely change state that the
// next string picks up.
int put_record(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const FMTLIBMpData& d,
               FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair res) {
    switch (d.kind) {
        case 0:
            return take_font(kind, m, pbuf, d);
        case 1:
            m.text.baseline = -1;
            return 0;
        case 2:
            return put_string(kind, m, pbuf, d, size, res);
        case 3:
            m.text.colour_model = d.value1;
            m.text.colour = static_cast<uint32_t>(fmtlib_mp_get_colour(&d));
            return 0;
        default:
            MAKER_ERR(kind, "FmtLibPdfMakerParseNavoData() MP parameter type error(%d).\n", d.kind);
            return FMTLIB_PDF_ERR_DATA;
    }
}

// The next record: 1 with one, 0 at the end of the text, or an error.
int next_record(int kind, FMTLIBPdfMakerParam& m, FMTLIBMpData& d) {
    // The record is copied out before the cursor moves on, so text.next always names the first
    // record not yet taken, which is what a resumed call needs.
    if (text_interface(m)) {
        if (m.text.next == nullptr) return 0;
        std::memcpy(&d, m.text.next, sizeof d);
        m.text.next = m.text.next->next;
        return 1;
    }
    uint32_t status = 0;
    if (FmtLibNavoGetData(m.page.ocr_disk->file, &d, &status) == 0) return 1;
    // A failed read with the end-of-file status is the normal end of the text; another status is
    // an error.
    if (status == FMTLIB_NAVO_END_OF_FILE) return 0;
    return data_error(kind, "FmtLibPdfMakerParseNavoData() read error.\n");
}

int close_layer(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    // The text object ends before the graphics state is restored, the reverse of the order in
    // which open_layer began them.
    int r = put_text_line(kind, m, pbuf, m.text.rotated == 1 ? "ET\nQ\n" : "ET\n");
    if (r == 0 && !text_interface(m)) r = FmtLibPdfDiskDelete(kind, m.page.ocr_disk);
    const int32_t objno = m.page.ocr_content_objno;
    const FMTLIBPdfMakerData last{0, nullptr};
    // An empty piece with the continuation flag 0 ends the content data. It must precede the count
    // below, which is taken from the file size.
    if (r == 0)
        r = FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &last, objno, FMTLIB_PDF_DATA_CONTENT, 0, 1);
    // Taken before "\nendstream" is put, so the length covers the stream data alone. It goes into
    // an object of its own because it is unknown while the dictionary is written.
    const uint32_t count = m.object.file_size - m.text.stream_start;
    if (r == 0) r = put_line(kind, m, pbuf, objno, "\nendstream\nendobj\n");
    return r == 0 ? put_length_object(kind, m, pbuf, count) : r;
}

}  // namespace

namespace fmtlib_pdf_maker {

// Turning about the origin moves the page out of the positive quadrant, and the translation brings
// it back: 90 degrees takes (x, y) to (-y, x), and adding the width makes that (width - y, x).
// Angles other than 90, 180 and 270, 0 included, return false and leave ctm unset.
bool text_rotation(int kind, int32_t rotate, double width, double height, double ctm[6]) {
    double tx = 0, ty = 0;
    switch (rotate) {
        case 90:
            tx = width;
            break;
        case 180:
            tx = width, ty = height;
            break;
        case 270:
            ty = height;
            break;
        default:
            return false;
    }
    const double theta = rotate * kPi / 180.0;
    const double rotation[6] = {
        std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
    const double translation[6] = {1, 0, 0, 1, tx, ty};
    FmtLibPdfUtilMultiplyCTM(kind, rotation, translation, ctm);
    return true;
}

}  // namespace fmtlib_pdf_maker

extern "C" {

// Returns 0 when the layer is finished or switched off. On FMTLIB_PDF_MAKER_MORE the caller
// empties the buffer and calls again with the same arguments.
int FmtLibPdfMakerPageOCRContent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                 FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerPageOCRContent", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.page.ocr_mode[0] == 0) return 0;
    if (resolution.x <= 0 || resolution.y <= 0) return FMTLIB_PDF_ERR_DATA;
    // A negative resume value marks a first call; a resumed one finds the stream already open and
    // must not start it twice.
    if (m.resume < 0) {
        r = open_layer(kind, m, pbuf, size, resolution);
        if (r != 0) return r;
    }
    m.resume = -1;
    FMTLIBMpData& d = m.text.record;
    for (;;) {
        if (room_low(*pbuf)) {
            // Checked before a record is taken, so none is lost by yielding. The 0 is just a mark:
            // the real position is text.next or the read position of the open file.
            m.resume = 0;
            return FMTLIB_PDF_MAKER_MORE;
        }
        r = next_record(kind, m, d);
        // Both the end of the text and a read error leave the loop; the return below tells them
        // apart.
        if (r <= 0) break;
        r = put_record(kind, m, pbuf, d, size, resolution);
        if (r != 0) return r;
    }
    return r == 0 ? close_layer(kind, m, pbuf) : r;
}

}  // extern "C"
