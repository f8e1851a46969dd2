// The OCR text fonts of the first-page section, from the plain writer's font tables: Type1
// Helvetica with a code-page encoding and ToUnicode CMap (embedded when the caller gives a
// font program), or a Type0 pair (horizontal and vertical) over one CIDFont and its descriptor.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"

namespace {

using namespace fmtlib_l_pdf_parts;

// Writes the fonts for one OCR language. put_fonts turns the language into a character set and a
// width class, then hands over to put_type1 or put_pair. References to objects not yet written are
// computed from the counter, read before an object starts, so the order in which the functions
// write their objects is part of the result: adding, dropping or moving one breaks the offsets.
// Each function carries its status in r, and the first nonzero value skips the remaining steps and
// goes back to the caller.
constexpr int kFirstChar = 16;
// Helvetica's vertical metrics, which the embedded Helvetica-metric faces share.
constexpr int kAscent = 718, kDescent = -207, kCapHeight = 718, kStemV = 88;

// Builds the array for codes 16 to 255 in the work buffer and sends it as one text. The table is
// indexed by the character code itself, so it needs 256 entries although the first 16 are not
// read.
int put_widths(const Section& w, const int16_t* widths) {
    const FMTLIBPdfBuffer& work = w.parts.buffers.work;
    char* out = reinterpret_cast<char*>(work.buf);
    // 240 numbers of at most 7 characters each fit the work buffer.
    std::size_t at = static_cast<std::size_t>(std::snprintf(out, work.size, "/Widths [ "));
    for (int code = kFirstChar; code < 256; ++code) {
        // snprintf returns the length it wanted to write, so the running offset is right only
        // while nothing is cut off. The array needs at most 10 + 240 * 7 + 3 characters and the
        // terminator, 1,694 bytes.
        at +=
            static_cast<std::size_t>(std::snprintf(out + at, work.size - at, "%d ", widths[code]));
    }
    std::snprintf(out + at, work.size - at, " ]\n");
    return w.text(out);
}

// The descriptor and the program stream of an embedded single-byte font; the program was
// checked at file start.
int put_embedded(const Section& w, const fmtlib_pdf_font::Type1Program& f) {
    const L_PDF_PartsContext& p = w.parts;
    // Read before the descriptor starts, so own is the descriptor's number and own + 1 the program
    // stream written straight after it.
    uint32_t own = p.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR);
    if (r == 0) {
        // Only the name and the box come from the program; the other metrics are the shared
        // constants. Flags 32 is the Nonsymbolic bit of the PDF standard.
        r = w.line(
            "/Type /FontDescriptor\n/FontName /%s\n/Flags 32\n/FontBBox [ %d %d %d %d ]\n"
            "/ItalicAngle 0\n/Ascent %d\n/Descent %d\n/CapHeight %d\n/StemV %d\n"
            "/FontFile %u 0 R\n",
            f.name, f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3], kAscent, kDescent, kCapHeight,
            kStemV, own + 1);
    }
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR);
    if (r != 0) return r;
    own = p.counter->number;
    r = w.start(FMTLIB_L_PDF_KIND_FONT_FILE);
    if (r == 0) {
        // A Type1 program has a clear-text part, an encrypted part and a trailer, and the three
        // lengths tell a reader where each ends. /Length is a reference because the written size
        // is known only after the stream.
        r = w.line("/Length1 %u\n/Length2 %u\n/Length3 %u\n/Length %u 0 R\n", f.length[0],
                   f.length[1], f.length[2], own + 1);
    }
    if (r == 0) r = w.stream_start();
    int32_t total = 0;
    if (r == 0) {
        // The compression argument 0 goes with the dictionary above, which names no /Filter;
        // changing one needs the other.
        r = Parts_Stream(w.kind, p.disk, p.flate, p.enc, &p.buffers.comp, &p.buffers.enc, p.counter,
                         FMTLIB_L_PDF_DATA_STREAM, 0, FmtLib_L_PDF_EncryptSwitch(p.doc), f.data,
                         f.size, &total);
        if (r != 0) PARTS_ERR(w.kind, "Parts_Stream() ret error.\n");
    }
    if (r == 0) r = w.stream_end();
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_FONT_FILE);
    // Has to be the next object after the stream, since /Length already points to that number.
    return r == 0 ? put_length_object(w.kind, p, FMTLIB_L_PDF_KIND_FONT_FILE_LENGTH,
                                      static_cast<uint32_t>(total))
                  : r;
}

// Writes three objects, or six with an embedded program. With the counter at 20 the font is 20,
// the ToUnicode stream 21 and its length 22; an embedded font adds the descriptor 23, the program
// 24 and its length 25.
int put_type1(const Section& w, const FMTLIBPdfSingleByteFont& f) {
    const L_PDF_PartsContext& p = w.parts;
    // The program serves PDF/A-1b, which encrypted files never claim.
    fmtlib_pdf_font::Type1Program program{};
    // The program is not parsed when encryption is on. If parsing fails the font is still written,
    // under the name Helvetica and with no descriptor.
    const bool embedded =
        FmtLib_L_PDF_EncryptSwitch(p.doc) == 0 &&
        fmtlib_pdf_font::parse_type1(p.doc->pdf.font_data, p.doc->pdf.font_length, &program);
    uint32_t own = p.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_FONT);
    if (r == 0) {
        r = w.line(
            "/Type /Font\n/Subtype /Type1\n/BaseFont /%s\n/Encoding\n<<\n"
            "/Type /Encoding\n/BaseEncoding /WinAnsiEncoding\n/Differences [ ",
            embedded ? program.name : "Helvetica");
    }
    // Chosen by the same flag as /BaseFont, so that the glyph names belong to the font named
    // above. The widths further down serve both cases.
    if (r == 0) r = w.text(embedded ? f.face_differences : f.differences);
    if (r == 0) r = w.text(" ]\n>>\n");
    if (r == 0)
        r = w.line("/ToUnicode %u 0 R\n/FirstChar %d\n/LastChar 255\n", own + 1, kFirstChar);
    // The descriptor follows the ToUnicode stream and its length.
    if (r == 0 && embedded) r = w.line("/FontDescriptor %u 0 R\n", own + 3);
    if (r == 0) r = put_widths(w, f.widths);
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_FONT);
    if (r != 0) return r;
    own = p.counter->number;
    const int32_t comp = p.page->textComp;
    r = w.start(FMTLIB_L_PDF_KIND_TO_UNICODE);
    // The filter line and the compression handed to Parts_Stream both come from comp and have to
    // agree, or a reader would decode the stream wrongly.
    if (r == 0 && comp == FMTLIB_L_PDF_DEFLATE) r = w.text("/Filter /FlateDecode\n");
    if (r == 0) r = w.line("/Length %u 0 R\n", own + 1);
    if (r == 0) r = w.stream_start();
    int32_t total = 0;
    if (r == 0) {
        r = Parts_Stream(w.kind, p.disk, p.flate, p.enc, &p.buffers.comp, &p.buffers.enc, p.counter,
                         FMTLIB_L_PDF_DATA_STREAM, comp, FmtLib_L_PDF_EncryptSwitch(p.doc),
                         reinterpret_cast<const uint8_t*>(f.to_unicode),
                         static_cast<uint32_t>(std::strlen(f.to_unicode)), &total);
        if (r != 0) PARTS_ERR(w.kind, "Parts_Stream() ret error.\n");
    }
    if (r == 0) r = w.stream_end();
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_TO_UNICODE);
    if (r == 0) {
        // Takes the number that /Length promised, and also keeps an embedded font's descriptor at
        // the third place after the font.
        r = put_length_object(w.kind, p, FMTLIB_L_PDF_KIND_TO_UNICODE_LENGTH,
                              static_cast<uint32_t>(total));
    }
    return r == 0 && embedded ? put_embedded(w, program) : r;
}

// descendant_offset is the distance in object numbers from this font to the CIDFont it shares with
// its twin. For a Type0 font /Encoding is the name of a CMap, which also sets the writing
// direction.
int put_type0(const Section& w, uint32_t object_kind, const char* base, const char* encoding,
              uint32_t descendant_offset) {
    const uint32_t own = w.parts.counter->number;
    int r = w.start(object_kind);
    if (r == 0) {
        r = w.line(
            "/Type /Font\n/Subtype /Type0\n/BaseFont /%s\n/Encoding /%s\n"
            "/DescendantFonts [ %u 0 R ]\n",
            base, encoding, own + descendant_offset);
    }
    return r == 0 ? w.end(object_kind) : r;
}

// Up to three width entries; each after the first only when the one before was written.
int put_cid_widths(const Section& w, const FMTLIBPdfCIDFontDic& c) {
    int r = w.text("/W [\n");
    // An entry gives a first CID, a last CID and their common width. The list ends at the first
    // entry whose two CIDs are both 0, whatever its width, so {1, 95, 500} followed by {0, 0, 0}
    // writes one line. A first entry of that kind leaves an empty array.
    for (int i = 0; r == 0 && i < 3 && (c.widths[i][0] != 0 || c.widths[i][1] != 0); ++i) {
        r = w.line("%d %d %d \n", c.widths[i][0], c.widths[i][1], c.widths[i][2]);
    }
    return r == 0 ? w.text("]\n") : r;
}

int put_cid_font(const Section& w, const char* base, const FMTLIBPdfCIDFontDic& c) {
    // put_descriptor has to be called next, because own + 1 is given as the descriptor's number.
    const uint32_t own = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_CID_FONT);
    if (r == 0) {
        r = w.line(
            "/Type /Font\n/Subtype /CIDFontType%d\n/BaseFont /%s\n/FontDescriptor %u 0 R\n"
            "/CIDSystemInfo\n<<\n/Registry (",
            c.cid_type, base, own + 1);
    }
    if (r == 0) r = w.string(c.registry, static_cast<uint32_t>(std::strlen(c.registry)));
    if (r == 0) r = w.text(")\n/Ordering (");
    if (r == 0) r = w.string(c.ordering, static_cast<uint32_t>(std::strlen(c.ordering)));
    if (r == 0) r = w.line(")\n/Supplement %d\n>>\n", c.supplement);
    if (r == 0) r = put_cid_widths(w, c);
    // The width of each CID that the /W array does not cover.
    if (r == 0) r = w.line("/DW %d\n", c.default_width);
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_CID_FONT) : r;
}

// base has to be the name already given to the CIDFont. No font file is referenced, so a viewer
// supplies the glyphs itself.
int put_descriptor(const Section& w, const char* base, const FMTLIBPdfCIDFontDsc& d) {
    int r = w.start(FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR);
    if (r == 0) {
        r = w.line("/Type /FontDescriptor\n/Ascent %d\n/CapHeight %d\n/Descent %d\n/Flags %d\n",
                   d.ascent, d.cap_height, d.descent, d.flags);
    }
    if (r == 0) {
        // The box values are floating point and are rounded to whole numbers here.
        r = w.line("/FontBBox [ %.0f %.0f %.0f %.0f ]\n", d.bbox[0], d.bbox[1], d.bbox[2],
                   d.bbox[3]);
    }
    if (r == 0) {
        r = w.line("/FontName /%s\n/ItalicAngle %d\n/StemV %d\n", base, d.italic_angle, d.stem_v);
    }
    // Zero leaves the key out; the PDF standard's default for both optional keys is 0 as well.
    if (r == 0 && d.stem_h != 0) r = w.line("/StemH %d\n", d.stem_h);
    if (r == 0 && d.x_height != 0) r = w.line("/XHeight %d\n", d.x_height);
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_FONT_DESCRIPTOR) : r;
}

// With the counter at 30, the horizontal font is 30 and refers to 30 + 2, the vertical one is 31
// and refers to 31 + 1. Both reach the CIDFont 32, whose descriptor is 33.
int put_pair(const Section& w, const FMTLIBPdfTwoByteFont& f) {
    const char* base = f.names->base_font;
    int r = put_type0(w, FMTLIB_L_PDF_KIND_FONT, base, f.names->horizontal, 2);
    if (r == 0) r = put_type0(w, FMTLIB_L_PDF_KIND_FONT_VERTICAL, base, f.names->vertical, 1);
    if (r == 0) r = put_cid_font(w, base, *f.cid);
    return r == 0 ? put_descriptor(w, base, *f.descriptor) : r;
}

}  // namespace

namespace fmtlib_l_pdf_parts {

int put_fonts(const Section& w, int32_t lang) {
    uint32_t char_set = 0;
    int32_t width_class = 0;
    int r = Parts_charSetSet(w.kind, lang, &char_set, &width_class);
    if (r != 0) {
        PARTS_ERR(w.kind, "Parts_charSetSet() ret error.\n");
        return r;
    }
    // Class 1 looks in the single-byte tables, and every other class in the two-byte tables.
    if (width_class == 1) {
        if (const FMTLIBPdfSingleByteFont* f = FmtLibPdfMakerSingleByteFont(char_set)) {
            return put_type1(w, *f);
        }
        PARTS_ERR(w.kind, "Parts_Font1Set().\n");
    } else if (const FMTLIBPdfTwoByteFont* f = FmtLibPdfMakerTwoByteFont(char_set)) {
        return put_pair(w, *f);
    } else {
        PARTS_ERR(w.kind, "Parts_Font2Set().\n");
    }
    // Reached when the chosen tables have no font for the character set; no font object has been
    // written by then.
    PARTS_ERR(w.kind, "chareSet error = %d.\n", static_cast<int>(char_set));
    PARTS_ERR(w.kind, "Parts_Font1Set() ret error.\n");
    return FMTLIB_L_PDF_ERR_SPACE;
}

}  // namespace fmtlib_l_pdf_parts
