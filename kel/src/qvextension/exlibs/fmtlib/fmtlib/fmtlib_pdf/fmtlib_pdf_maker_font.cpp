// The fonts of the text layers, written at file end one font (or font pair) a call: Type1
// Helvetica with a code-page encoding for the single-byte classes (embedded when the caller
// gives a font program), Type0 fonts over a CIDFont
// for the CJK classes. Also the string widths the layers scale by.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_font_data.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"

namespace {

using namespace fmtlib_pdf_maker;

// Writes the fonts that the text layers need, selected by class bits gathered in used_fonts while
// pages are made. At file end FmtLibPdfMakerFileFont is called again and again; it takes the
// lowest bit left, clears it, writes that font and returns FMTLIB_PDF_MAKER_MORE until no bit
// remains. A second class of a language whose reserved objects are taken goes to own_fonts instead
// and is written along with the pages, and font_object then translates its numbers. The tables tie
// each class bit to its object numbers, encodings and widths, and the same widths serve to measure
// strings.
constexpr FMTLIBPdfSingleByteFont kSingleByte[] = {
    {1, 10, FMTLIBPdfFontDiffs1250, FMTLIBPdfFontToUni1250, FMTLIBPdfFontWidth1250,
     FMTLIBPdfFontFaceDiffs1250},
    {2, 11, FMTLIBPdfFontDiffs1251, FMTLIBPdfFontToUni1251, FMTLIBPdfFontWidth1251,
     FMTLIBPdfFontFaceDiffs1251},
    {4, 12, FMTLIBPdfFontDiffs1252, FMTLIBPdfFontToUni1252, FMTLIBPdfFontWidth1252,
     FMTLIBPdfFontFaceDiffs1252},
    {8, 13, FMTLIBPdfFontDiffs1253, FMTLIBPdfFontToUni1253, FMTLIBPdfFontWidth1253,
     FMTLIBPdfFontFaceDiffs1253},
    {16, 14, FMTLIBPdfFontDiffs1254, FMTLIBPdfFontToUni1254, FMTLIBPdfFontWidth1254,
     FMTLIBPdfFontFaceDiffs1254}};

// Each row gives the class bit, the reserved object numbers of the horizontal and vertical font,
// then the name, CIDFont and descriptor data. The last four rows repeat the object numbers and
// CIDFont data of the first four under a bit four places higher, and differ only in the names.
// same_language depends on that distance.
constexpr FMTLIBPdfTwoByteFont kTwoByte[] = {
    {0x10000, 15, 16, &FMTLIBPdfFontDicJP, &FMTLIBPdfCIDFontDicJP, &FMTLIBPdfCIDFontDscJP},
    {0x20000, 17, 18, &FMTLIBPdfFontDicZH, &FMTLIBPdfCIDFontDicZH, &FMTLIBPdfCIDFontDscZH},
    {0x40000, 19, 20, &FMTLIBPdfFontDicTW, &FMTLIBPdfCIDFontDicTW, &FMTLIBPdfCIDFontDscTW},
    {0x80000, 21, 22, &FMTLIBPdfFontDicKO, &FMTLIBPdfCIDFontDicKO, &FMTLIBPdfCIDFontDscKO},
    {0x100000, 15, 16, &FMTLIBPdfFontDicJPUnicode, &FMTLIBPdfCIDFontDicJP, &FMTLIBPdfCIDFontDscJP},
    {0x200000, 17, 18, &FMTLIBPdfFontDicZHUnicode, &FMTLIBPdfCIDFontDicZH, &FMTLIBPdfCIDFontDscZH},
    {0x400000, 19, 20, &FMTLIBPdfFontDicTWUnicode, &FMTLIBPdfCIDFontDicTW, &FMTLIBPdfCIDFontDscTW},
    {0x800000, 21, 22, &FMTLIBPdfFontDicKOUnicode, &FMTLIBPdfCIDFontDicKO, &FMTLIBPdfCIDFontDscKO}};

// The second face of UCS-2 Japanese text (Gothic), beside the class's pair.
constexpr uint32_t kJapaneseUcs2 = 0x100000;
// These follow directly on 22, the last number reserved in kTwoByte.
constexpr int32_t kGothicHorizontal = 23, kGothicVertical = 24;
// Used both for /FirstChar and as the start of the widths, which must agree: codes 16 to 255 make
// 240 entries.
constexpr int32_t kFirstChar = 16;
// Stands in for a table width of 0, so that an unknown character still takes up room in the
// measured string.
constexpr int32_t kUnknownCharWidth = 500;
// Helvetica's vertical metrics, which the embedded Helvetica-metric faces share.
constexpr int kAscent = 718, kDescent = -207, kCapHeight = 718, kStemV = 88;
// Room for a font's dictionaries and CMap beside its embedded program.
constexpr int32_t kFontRoom = 32 * 1024;

// The other class of the same language (Shift-JIS and UCS-2 Japanese, ...): the pair shares the
// reserved objects.
uint32_t same_language(uint32_t font_class) {
    // 0x10000 gives 0x100000 and 0x400000 gives 0x40000. This holds only for the classes of
    // kTwoByte, which use_font_class checks first.
    return font_class < 0x100000 ? font_class << 4 : font_class >> 4;
}

// The class bit's index in own_font_objno.
int own_index(uint32_t font_class) {
    // 0x10000 gives 0 and 0x800000 gives 7. The loop ends only for a single bit at position 16 or
    // above, so callers look the class up in kTwoByte beforehand.
    int i = 0;
    while ((font_class >> (16 + i)) != 1) ++i;
    return i;
}

// The class's fonts: at the reserved numbers, or (own) at the next free ones.
int put_two_byte(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                 const FMTLIBPdfTwoByteFont& f, bool own) {
    // A 0 for both numbers asks for the next free ones. The call reports success as
    // FMTLIB_PDF_MAKER_MORE, not as 0.
    int r = FmtLibPdfMakerCreateFont_2byte_Sub(kind, &m, pbuf, own ? 0 : f.horizontal,
                                               own ? 0 : f.vertical, f.names, f.cid, f.descriptor);
    // The Gothic face is written only after the first face succeeded. Its objects come right
    // behind the first four, an order that font_object counts on.
    if (r == FMTLIB_PDF_MAKER_MORE && f.font_class == kJapaneseUcs2) {
        r = FmtLibPdfMakerCreateFont_2byte_Sub(kind, &m, pbuf, own ? 0 : kGothicHorizontal,
                                               own ? 0 : kGothicVertical,
                                               &FMTLIBPdfFontDicJPUnicodeG, f.cid, f.descriptor);
    }
    return r;
}

// "/Widths [ w16 ... w255 ]" in one line.
int put_widths(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
               const FMTLIBPdfSingleByteFont& f) {
    // The whole array is put together in m.word, with `at` as the running end of the text. The
    // buffer has to hold all of it: 240 widths of three digits and a space are 960 bytes, plus the
    // key and brackets.
    int at = std::snprintf(m.word, sizeof m.word, "/Widths [ ");
    for (int32_t code = kFirstChar; code < 256; ++code) {
        at += std::snprintf(m.word + at, sizeof m.word - static_cast<size_t>(at), "%d ",
                            f.widths[code]);
    }
    std::snprintf(m.word + at, sizeof m.word - static_cast<size_t>(at), "]\n");
    return FmtLibPdfMakerPutWordMain(kind, &m, pbuf, m.word, f.objno, FMTLIB_PDF_DATA_TEXT, 0, 0);
}

// The descriptor and the program stream of an embedded single-byte font.
int put_embedded(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                 const fmtlib_pdf_font::Type1Program& f) {
    // Writes three objects in a row: the descriptor, the program stream and the stream's length.
    // The descriptor names the program as objno + 1, so no other object may be started between the
    // two.
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    int32_t objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno,
                     "/Type /FontDescriptor\n/FontName /%s\n/Flags 32\n/FontBBox [%d %d %d %d]\n"
                     "/ItalicAngle 0\n/Ascent %d\n/Descent %d\n/CapHeight %d\n/StemV %d\n"
                     "/FontFile %d 0 R\n>>\nendobj\n",
                     f.name, f.bbox[0], f.bbox[1], f.bbox[2], f.bbox[3], kAscent, kDescent,
                     kCapHeight, kStemV, objno + 1);
    }
    if (r == 0) r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno, "/Length1 %u\n/Length2 %u\n/Length3 %u\n", f.length[0],
                     f.length[1], f.length[2]);
    }
    uint32_t start = 0;
    if (r == 0) r = open_stream(kind, m, pbuf, objno, &start);
    const FMTLIBPdfMakerData program{f.size, f.data};
    if (r == 0) {
        // The dictionary names no filter, so the program has to go out byte for byte.
        r = FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &program, objno, FMTLIB_PDF_DATA_IMAGE, 0, 1);
    }
    // Taken before the closing line is written, so that the newline in front of endstream is not
    // counted.
    const uint32_t count = m.object.file_size - start;
    if (r == 0) r = put_line(kind, m, pbuf, objno, "\nendstream\nendobj\n");
    return r == 0 ? put_length_object(kind, m, pbuf, count) : r;
}

// Writes the font dictionary at its reserved number, then the ToUnicode stream and its length at
// the next free ones, then the embedded program's objects if there is one. The dictionary refers
// to objects that do not exist yet, so the order here and the offsets used below must change
// together.
int put_single_byte(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                    const FMTLIBPdfSingleByteFont& f,
                    const fmtlib_pdf_font::Type1Program* program) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf,
                                         FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, f.objno);
    if (r == 0) {
        r = put_lines(kind, m, pbuf, f.objno, {"/Type /Font\n", "/Subtype /Type1\n"});
    }
    if (r == 0) {
        // An embedded face goes by the name in its own program, the same name that put_embedded
        // writes into the descriptor.
        r = put_line(kind, m, pbuf, f.objno, "/BaseFont /%s\n",
                     program != nullptr ? program->name : "Helvetica");
    }
    if (r == 0) {
        r = put_lines(kind, m, pbuf, f.objno,
                      {"/Encoding <<\n", "/Type /Encoding\n", "/BaseEncoding /WinAnsiEncoding\n",
                       "/Differences ["});
    }
    if (r == 0) {
        // The embedded face has a separate list of differences, because the glyph names must be
        // ones that the chosen face knows.
        r = put_line(kind, m, pbuf, f.objno, "%s]\n>>\n",
                     program != nullptr ? f.face_differences : f.differences);
    }
    if (r == 0) {
        // The reserved start leaves m.object.count alone, so the next free number is count + 1.
        // With a count of 40, ToUnicode is object 41, its length 42, the descriptor 43, the
        // program 44 and the program's length 45.
        r = put_line(kind, m, pbuf, f.objno, "/ToUnicode %d 0 R\n/FirstChar %d\n/LastChar 255\n",
                     m.object.count + 1, kFirstChar);
    }
    // The descriptor follows the ToUnicode stream and its length.
    if (r == 0 && program != nullptr) {
        r = put_line(kind, m, pbuf, f.objno, "/FontDescriptor %d 0 R\n", m.object.count + 3);
    }
    if (r == 0) r = put_widths(kind, m, pbuf, f);
    if (r == 0) r = put_lines(kind, m, pbuf, f.objno, {">>\n", "endobj\n"});
    if (r == 0) r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    const int32_t cmap = m.object.count;
    // Written under the same switch that governs content data, since the CMap is sent as
    // FMTLIB_PDF_DATA_CONTENT below and the filter has to match its bytes.
    if (r == 0 && m.flate.content == 1) r = put_line(kind, m, pbuf, cmap, "/Filter /FlateDecode\n");
    uint32_t start = 0;
    if (r == 0) r = open_stream(kind, m, pbuf, cmap, &start);
    const FMTLIBPdfMakerData text{static_cast<uint32_t>(std::strlen(f.to_unicode)),
                                  reinterpret_cast<const uint8_t*>(f.to_unicode)};
    if (r == 0)
        r = FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &text, cmap, FMTLIB_PDF_DATA_CONTENT, 0, 1);
    // Measured from the file size and not from the text length, because a deflated CMap has
    // another size than f.to_unicode.
    const uint32_t count = m.object.file_size - start;
    if (r == 0) r = put_line(kind, m, pbuf, cmap, "\nendstream\nendobj\n");
    if (r == 0) r = put_length_object(kind, m, pbuf, count);
    return r == 0 && program != nullptr ? put_embedded(kind, m, pbuf, *program) : r;
}

// At the reserved `objno`, or at the next free number when it is 0.
int put_type0(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
              const char* base, const char* encoding, int32_t descendant) {
    const int mode = FMTLIB_PDF_OBJ_DICT | (objno != 0 ? FMTLIB_PDF_OBJ_RESERVED : 0);
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, mode, objno);
    // The start has just taken the next free number, which the count now holds.
    if (objno == 0) objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno,
                     "/Type /Font\n/Subtype /Type0\n/BaseFont /%s\n/Encoding /%s\n"
                     "/DescendantFonts [ %d 0 R ]\n>>\nendobj\n",
                     base, encoding, descendant);
    }
    return r;
}

// Names its descriptor as objno + 1, so put_descriptor has to be the very next call that starts an
// object.
int put_cid_font(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const char* base,
                 const FMTLIBPdfCIDFontDic& c) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    const int32_t objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno,
                     "/Type /Font\n/Subtype /CIDFontType%d\n/BaseFont /%s\n/FontDescriptor %d 0 R\n"
                     "/CIDSystemInfo <<\n/Registry (",
                     c.cid_type, base, objno + 1);
    }
    // Only the characters between the parentheses are sent as string data; the parentheses are
    // syntax and go through put_line.
    const auto put_string = [&](const char* s) {
        const FMTLIBPdfMakerData piece{static_cast<uint32_t>(std::strlen(s)),
                                       reinterpret_cast<const uint8_t*>(s)};
        return FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &piece, objno, FMTLIB_PDF_DATA_STRING, 0,
                                         0);
    };
    if (r == 0) r = put_string(c.registry);
    if (r == 0) r = put_line(kind, m, pbuf, objno, ")\n/Ordering (");
    if (r == 0) r = put_string(c.ordering);
    if (r == 0) r = put_line(kind, m, pbuf, objno, ")\n/Supplement %d\n>>\n/W [ \n", c.supplement);
    // At most four ranges are written, and a first code of 0 ends the list early. A row of 1, 95,
    // 500 would give codes 1 to 95 a width of 500; codes in no range get the /DW value.
    for (int i = 0; r == 0 && i < 4 && c.widths[i][0] != 0; ++i) {
        r = put_line(kind, m, pbuf, objno, "%d %d %d \n", c.widths[i][0], c.widths[i][1],
                     c.widths[i][2]);
    }
    if (r == 0) r = put_line(kind, m, pbuf, objno, "]\n/DW %d\n>>\nendobj\n", c.default_width);
    return r;
}

// Must follow put_cid_font directly, which has already referred to this object's number. A StemH
// or XHeight of 0 means that the value is not given, and its line is left out.
int put_descriptor(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const char* base,
                   const FMTLIBPdfCIDFontDsc& d) {
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    const int32_t objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno,
                     "/Type /FontDescriptor\n/Ascent %d\n/CapHeight %d\n/Descent %d\n/Flags %d\n"
                     "/FontBBox [%.0f %.0f %.0f %.0f]\n/FontName /%s\n/ItalicAngle %d\n/StemV %d\n",
                     d.ascent, d.cap_height, d.descent, d.flags, d.bbox[0], d.bbox[1], d.bbox[2],
                     d.bbox[3], base, d.italic_angle, d.stem_v);
    }
    if (r == 0 && d.stem_h != 0) r = put_line(kind, m, pbuf, objno, "/StemH %d\n", d.stem_h);
    if (r == 0 && d.x_height != 0) r = put_line(kind, m, pbuf, objno, "/XHeight %d\n", d.x_height);
    return r == 0 ? put_line(kind, m, pbuf, objno, ">>\nendobj\n") : r;
}

}  // namespace

namespace fmtlib_pdf_maker {

// Notes that a text layer uses the class. If 0x10000 is already in used_fonts, a later 0x100000
// goes to own_fonts instead, because both would claim objects 15 and 16. A class sits in one of
// the two masks only, so FmtLibPdfMakerFileFont does not write the reserved numbers twice.
// Repeating a call changes nothing.
void use_font_class(FMTLIBPdfMakerParam& m, uint32_t font_class) {
    const bool other_holds_reserved = FmtLibPdfMakerTwoByteFont(font_class) != nullptr &&
                                      (m.used_fonts & font_class) == 0 &&
                                      (m.used_fonts & same_language(font_class)) != 0;
    if (other_holds_reserved) m.own_fonts |= font_class;
    if ((m.own_fonts & font_class) == 0) m.used_fonts |= font_class;
}

// Turns a reserved font number into the object that the current page must refer to. The name comes
// back unchanged for single-byte classes, for classes that hold the reserved numbers, and while
// the class's own fonts have no number yet. If the own fonts of 0x100000 start at 40, then 15
// becomes 40, 16 becomes 41, 23 becomes 44 and 24 becomes 45; 42 and 43 are the first pair's
// CIDFont and descriptor.
int32_t font_object(const FMTLIBPdfMakerParam& m, int32_t name) {
    const uint32_t c = m.page.lang_class;
    const FMTLIBPdfTwoByteFont* f = FmtLibPdfMakerTwoByteFont(c);
    if (f == nullptr || (m.own_fonts & c) == 0) return name;
    const int32_t first = m.own_font_objno[own_index(c)];
    if (first == 0) return name;
    // Each pair is followed by its CIDFont and descriptor.
    if (name == f->horizontal) return first;
    if (name == f->vertical) return first + 1;
    if (c == kJapaneseUcs2 && name == kGothicHorizontal) return first + 4;
    if (c == kJapaneseUcs2 && name == kGothicVertical) return first + 5;
    return name;
}

// Writes a class's own fonts once, at the first page that has a text content object and needs
// them. Later pages find the number in own_font_objno and write nothing.
int put_own_fonts(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    const uint32_t c = m.page.lang_class;
    const FMTLIBPdfTwoByteFont* f = FmtLibPdfMakerTwoByteFont(c);
    if (m.page.ocr_content_objno == 0 || f == nullptr || (m.own_fonts & c) == 0) return 0;
    int32_t& first = m.own_font_objno[own_index(c)];
    if (first != 0) return 0;
    // Noted before writing, since the count moves on with every object. The pair takes the next
    // free numbers, so its horizontal font gets exactly this one.
    first = m.object.count + 1;
    const int r = put_two_byte(kind, m, pbuf, *f, true);
    // FMTLIB_PDF_MAKER_MORE only says here that the fonts were written; passed on, it would ask
    // the caller for another round.
    return r == FMTLIB_PDF_MAKER_MORE ? 0 : r;
}

}  // namespace fmtlib_pdf_maker

extern "C" {

// Matches one class bit exactly, so a mask of several bits finds nothing. Null also tells callers
// that the class is not a single-byte one.
const FMTLIBPdfSingleByteFont* FmtLibPdfMakerSingleByteFont(uint32_t font_class) {
    for (const FMTLIBPdfSingleByteFont& f : kSingleByte) {
        if (f.font_class == font_class) return &f;
    }
    return nullptr;
}

// Null for anything but one of the eight two-byte bits; the own-font code relies on this check
// before it calls own_index.
const FMTLIBPdfTwoByteFont* FmtLibPdfMakerTwoByteFont(uint32_t font_class) {
    for (const FMTLIBPdfTwoByteFont& f : kTwoByte) {
        if (f.font_class == font_class) return &f;
    }
    return nullptr;
}

// Writes the horizontal and vertical Type0 fonts, then the CIDFont and descriptor they share. With
// a count of 40 and reserved numbers the CIDFont is object 41; with numbers of 0 the pair takes 41
// and 42 and the CIDFont is 43. Only `horizontal` is tested for this, so both numbers must be 0 or
// neither. Success is FMTLIB_PDF_MAKER_MORE.
int FmtLibPdfMakerCreateFont_2byte_Sub(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                       int32_t horizontal, int32_t vertical,
                                       const FMTLIBPdfFontDic* names,
                                       const FMTLIBPdfCIDFontDic* cid,
                                       const FMTLIBPdfCIDFontDsc* descriptor) {
    FMTLIBPdfMakerParam& m = *maker;
    // Numbered after the pair when the pair takes the next free numbers too.
    const int32_t descendant = m.object.count + (horizontal == 0 ? 3 : 1);
    int r = put_type0(kind, m, pbuf, horizontal, names->base_font, names->horizontal, descendant);
    if (r == 0)
        r = put_type0(kind, m, pbuf, vertical, names->base_font, names->vertical, descendant);
    if (r == 0) r = put_cid_font(kind, m, pbuf, names->base_font, *cid);
    if (r == 0) r = put_descriptor(kind, m, pbuf, names->base_font, *descriptor);
    return r == 0 ? FMTLIB_PDF_MAKER_MORE : r;
}

// Writes one font, or one language's fonts, a call. The caller repeats it while it returns
// FMTLIB_PDF_MAKER_MORE; 0 means that no class is left.
int FmtLibPdfMakerFileFont(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileFont", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.used_fonts == 0) return 0;
    // Single-byte classes live in the low 16 bits and are all written before the two-byte ones.
    const uint32_t single = m.used_fonts & 0xFFFFu;
    if (single != 0) {
        // A value and its two's complement share only the lowest set bit: 6 (binary 110) gives 2.
        const uint32_t lowest = single & (~single + 1u);
        const FMTLIBPdfSingleByteFont* f = FmtLibPdfMakerSingleByteFont(lowest);
        if (f == nullptr) {
            MAKER_ERR(kind, "FmtLibPdfMakerCreateFont_1byte() invalid font(%d).\n",
                      static_cast<int>(m.used_fonts));
            return FMTLIB_PDF_ERR_SPACE;
        }
        // The program serves PDF/A-1b, which encrypted files never claim.
        fmtlib_pdf_font::Type1Program program{};
        const bool embedded =
            m.enc.on != 1 &&
            fmtlib_pdf_font::parse_type1(m.archive.font_data, m.archive.font_length, &program);
        // An embedded program goes out whole: with too little room, the buffer is emptied first.
        const int64_t needed = embedded ? int64_t{program.size} + kFontRoom : 0;
        // A program of 40,000 bytes asks for 72,768 with the extra room. Without an embedded
        // program `needed` is 0 and the font is written straight away.
        if (needed > pbuf->size - pbuf->used) {
            // The class bit is still set at this point, so the next call tries the same font again
            // with an emptied buffer. If the buffer was empty already, another round could not
            // help and the font is refused.
            if (pbuf->used > 0) return FMTLIB_PDF_MAKER_MORE;
            MAKER_ERR(kind, "FmtLibPdfMakerCreateFont_1byte() font program too large.\n");
            return FMTLIB_PDF_ERR_SPACE;
        }
        // Cleared only after the room check, and before writing, so that the next call moves on to
        // another class.
        m.used_fonts &= ~lowest;
        r = put_single_byte(kind, m, pbuf, *f, embedded ? &program : nullptr);
        return r == 0 ? FMTLIB_PDF_MAKER_MORE : r;
    }
    const uint32_t lowest = m.used_fonts & (~m.used_fonts + 1u);
    m.used_fonts &= ~lowest;
    if (const FMTLIBPdfTwoByteFont* f = FmtLibPdfMakerTwoByteFont(lowest))
        return put_two_byte(kind, m, pbuf, *f, false);
    MAKER_ERR(kind, "FmtLibPdfMakerCreateFont_2byte() invalid font(%d).\n",
              static_cast<int>(lowest));
    return FMTLIB_PDF_ERR_SPACE;
}

int FmtLibPdfMakerIsTwoByteLead(uint32_t font_class, uint8_t lead, uint8_t next) {
    // A zero next byte means that there is no second half, as when the lead is the last byte of
    // the text; it then counts as a single character.
    if (next == 0) return 0;
    // Class 0x10000 is Shift-JIS, where 0xA0 to 0xDF are no lead bytes. 0xB1 is thus a whole
    // character there, but a lead byte in the other classes.
    if (font_class == 0x10000)
        return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
    return lead >= 0xA1 && lead <= 0xFE;
}

// Gives the string's length in thousandths of the font size, the unit of the PDF width tables. The
// two-byte classes from 0x100000 up are not measured here: they are logged and give 0.
double FmtLibPdfMakerCalStrWidth(int kind, uint32_t font_class, const uint8_t* text, int32_t length,
                                 int vertical) {
    if (const FMTLIBPdfSingleByteFont* f = FmtLibPdfMakerSingleByteFont(font_class)) {
        double sum = 0;
        for (int32_t i = 0; i < length; ++i) {
            const int16_t w = f->widths[text[i]];
            if (w == 0)
                MAKER_ERR(kind, "FmtLibPdfMakerCalStrWidth() char code error(%x).\n", text[i]);
            // A code without a width is logged but does not stop the measuring.
            sum += w != 0 ? w : kUnknownCharWidth;
        }
        return sum;
    }
    if (font_class != 0x10000 && font_class != 0x20000 && font_class != 0x40000 &&
        font_class != 0x80000) {
        MAKER_ERR(kind, "FmtLibPdfMakerCalStrWidth() invalid charSet(%d).\n",
                  static_cast<int>(font_class));
        return 0;
    }
    // Half an em a byte gives a two-byte character its full 1,000 without looking for lead bytes.
    // One such character and one ASCII letter, three bytes, make 1,500; in vertical text the same
    // two characters make 2,000.
    if (vertical == 0) return 500.0 * length;
    double sum = 0;
    for (int32_t i = 0; i < length; ++i) {
        // The 0 for the last byte keeps the index from skipping beyond the end of the text.
        const uint8_t next = i + 1 < length ? text[i + 1] : 0;
        if (FmtLibPdfMakerIsTwoByteLead(font_class, text[i], next)) ++i;
        sum += 1000;
    }
    return sum;
}

}  // extern "C"
