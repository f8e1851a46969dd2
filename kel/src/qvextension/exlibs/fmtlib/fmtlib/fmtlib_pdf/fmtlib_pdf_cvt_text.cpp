// The converter's text facility: the page's list of text records, filled by the visible-text
// calls or from the page's OCR text file.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"

namespace {

using namespace fmtlib_pdf_cvt;

// Builds the linked list of text records for a page. The text calls and the reader of the page's
// OCR file end in the same functions, which append at the tail through
// FmtLibPdfCvtNavoDataCreate(), so list order is call order or file order. Strings arrive as UTF-8
// and are stored as UCS-2. Fonts are kept apart from the list, in a table whose loaded mark is
// shared: once CreateFont has set it, BeginText reads nothing from the file. BeginText also needs
// an empty list, which FmtLibPdfCvtFreeText() provides.
constexpr uint16_t kTextRoom = 2049;
constexpr int32_t kFonts = 256;
constexpr uint32_t kLangEnglish = 1;
constexpr uint32_t kLangJapanese = 0x800000;

uint32_t argument_error(int kind, const char* message) {
    CVT_ERR(kind, "%s", message);
    return FMTLIB_PDF_RESULT_ARGUMENT;
}

// Turns the internal error number into a result code. On success the record is already linked, so
// the caller fills it in place and must not free it by itself.
uint32_t append(int kind, FMTLIBPdfParam* p, int32_t record_kind, FMTLIBMpData** out) {
    const int r = FmtLibPdfCvtNavoDataCreate(kind, p, out);
    if (r != 0)
        return r == FMTLIB_PDF_ERR_MEMORY ? FMTLIB_PDF_RESULT_MEMORY : FMTLIB_PDF_RESULT_ARGUMENT;
    (*out)->kind = record_kind;
    return 0;
}

// One data record of the OCR text file into the list; 0 or an error code.
uint32_t take_record(int kind, FMTLIBPdfParam* p, const FMTLIBMpData& d) {
    FMTLIBMpData* rec = nullptr;
    switch (d.kind) {
        case 0:
            return FmtLibPdfCvtSelectFont(kind, p, d.value1);
        case 1:
            return FmtLibPdfCvtLineFeed(kind, p);
        case 2: {
            // The reader has decoded the string to UCS-2: the character set in force is UCS-2
            // whatever the file's own set, so its bytes go back to UTF-8 as UCS-2.
            char utf8[kTextRoom + 1] = {};
            const FmtLibStr in{const_cast<char*>(reinterpret_cast<const char*>(d.text)),
                               static_cast<uint16_t>(d.length),
                               static_cast<uint16_t>(FMTLIB_MP_TEXT_SIZE)};
            FmtLibStr out{utf8, 0, kTextRoom};
            // The length is tested at full width before the conversion runs, because the 16-bit
            // cast above would turn 65537 into 1.
            if (d.length <= 0 || d.length > FMTLIB_MP_TEXT_SIZE ||
                FmtLibStr_CvtStr2Utf(FMTLIB_CHARSET_UCS2, &in, &out) != 0) {
                return FMTLIB_PDF_RESULT_ARGUMENT;
            }
            // Converts the text back to UCS-2 on the way into the list; the two zeros are
            // arguments that DrawText requires to be 0.
            return FmtLibPdfCvtDrawText(kind, p, utf8, out.length, d.value1, d.value2, 0, 0,
                                        d.value5);
        }
        case 3: {
            const uint32_t r = append(kind, p, 3, &rec);
            if (r != 0) return r;
            rec->value1 = d.value1;
            fmtlib_mp_set_colour(rec, fmtlib_mp_get_colour(&d));
            p->maker.text.render_mode = 0;
            return 0;
        }
        default:
            // An unknown kind is an error and ends the reading of the file.
            return FMTLIB_PDF_RESULT_ARGUMENT;
    }
}

}  // namespace

extern "C" {

// Returns internal error numbers, not result codes; append() translates them. The memory is
// zeroed, so the new record ends the list and fields that a caller leaves alone read as 0.
int FmtLibPdfCvtNavoDataCreate(int kind, FMTLIBPdfParam* p, FMTLIBMpData** record) {
    if (p == nullptr) return FMTLIB_PDF_ERR_DATA;
    auto* rec = static_cast<FMTLIBMpData*>(fmtlib_pdf_calloc(&p->allocator, sizeof(FMTLIBMpData)));
    if (rec == nullptr) {
        CVT_ERR(kind, "FmtLibPdfCvtNavoDataCreate() : calloc() error(FMTLIBMpData).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    // A null tail means an empty list, so first and last have to be reset together, as
    // FmtLibPdfCvtFreeText() does.
    if (p->maker.text.last == nullptr) {
        p->maker.text.first = rec;
    } else {
        p->maker.text.last->next = rec;
    }
    p->maker.text.last = rec;
    *record = rec;
    return 0;
}

void FmtLibPdfCvtFreeText(FMTLIBPdfParam* p) {
    for (FMTLIBMpData* rec = p->maker.text.first; rec != nullptr;) {
        // The link is read before the record that holds it is freed.
        FMTLIBMpData* next = rec->next;
        fmtlib_pdf_free(&p->allocator, rec);
        rec = next;
    }
    // The next pointer is cleared as well, since it would otherwise still point at a freed record.
    p->maker.text.first = p->maker.text.last = p->maker.text.next = nullptr;
}

uint32_t FmtLibPdfCvtSelectFont(int kind, FMTLIBPdfParam* p, int32_t font) {
    // Checked before anything is appended, so a refused number leaves the list unchanged. Whether
    // the font has been defined is not checked here.
    if (font < 0 || font >= kFonts)
        return argument_error(kind, "FmtLibPdfCvtSelectFont() Invalid argument.\n");
    FMTLIBMpData* rec = nullptr;
    const uint32_t r = append(kind, p, 0, &rec);
    if (r == 0) rec->value1 = font;
    return r;
}

uint32_t FmtLibPdfCvtLineFeed(int kind, FMTLIBPdfParam* p) {
    FMTLIBMpData* rec = nullptr;
    return append(kind, p, 1, &rec);
}

uint32_t FmtLibPdfCvtSetTextColor(int kind, FMTLIBPdfParam* p, int32_t colour1, int64_t colour2) {
    FMTLIBMpData* rec = nullptr;
    const uint32_t r = append(kind, p, 3, &rec);
    if (r != 0) return r;
    rec->value1 = colour1;
    fmtlib_mp_set_colour(rec, colour2);
    // Setting a colour, drawing a string and creating a font all reset the render mode; selecting
    // a font and feeding a line do not.
    p->maker.text.render_mode = 0;
    return 0;
}

uint32_t FmtLibPdfCvtDrawText(int kind, FMTLIBPdfParam* p, const char* text, int32_t length,
                              int32_t x, int32_t y, int32_t zero1, int32_t zero2, int32_t value) {
    // Refusal comes before the append, so no empty string record is left behind.
    if (text == nullptr || length <= 0 || zero1 != 0 || zero2 != 0) {
        return argument_error(kind, "FmtLibPdfCvtDrawText() Invalid argument.\n");
    }
    FMTLIBMpData* rec = nullptr;
    const uint32_t r = append(kind, p, 2, &rec);
    if (r != 0) return r;
    rec->value1 = x;
    rec->value2 = y;
    rec->value5 = value;
    // The string type counts in 16 bits, so both numbers are capped: length 100 gives 100 and room
    // 101, while 70000 gives 65535 for both.
    const FmtLibStr in{const_cast<char*>(text),
                       static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length),
                       static_cast<uint16_t>(length >= 0xFFFF ? 0xFFFF : length + 1)};
    FmtLibStr out{reinterpret_cast<char*>(rec->text), 0, kTextRoom};
    if (FmtLibStr_CvtUtf2Ucs(&in, &out) != 0) {
        CVT_ERR(kind, "FmtLibPdfCvtDrawText() : FmtLibStr_CvtUtf2Ucs() error.\n");
        return FMTLIB_PDF_RESULT_DATA;
    }
    rec->length = out.length;
    // Just strings switch both modes on; fonts, colours and line feeds leave them as they are.
    p->maker.page.ocr_mode[0] = p->maker.page.ocr_mode[1] = 1;
    p->maker.text.render_mode = 0;
    return 0;
}

uint32_t FmtLibPdfCvtCreateFont(int kind, FMTLIBPdfParam* p, int32_t font, int32_t point,
                                int32_t value1, int32_t value2, int32_t char_set, uint32_t lang,
                                int32_t direction, const char* face_name) {
    // All checks, including the face name lookup, run before the first write, so a refused font
    // leaves the table and its settings untouched.
    if (!((char_set >= 0 && char_set <= 4) || char_set == FMTLIB_CHARSET_UCS2)) {
        return argument_error(kind, "FmtLibPdfCvtCreateFont() Unsupported charset.\n");
    }
    if (lang != kLangEnglish && lang != kLangJapanese) {
        return argument_error(kind, "FmtLibPdfCvtCreateFont() Unsupported lang.\n");
    }
    if (font < 0 || font >= kFonts)
        return argument_error(kind, "FmtLibPdfCvtCreateFont() Invalid argument.\n");
    int32_t face = 0;
    if (FmtLibNavoConvertFontName(face_name, &face) != 0) {
        return argument_error(kind, "FmtLibPdfCvtCreateFont() convert fail(facename).\n");
    }
    FMTLIBMpParam& mp = p->maker.text.mp;
    mp.rotate = 0;
    mp.s_value = 0;
    // Marks the parameters as present, which makes a later FmtLibPdfCvtBeginText() return without
    // reading records from the file.
    mp.loaded = 1;
    mp.version_major = 2;
    mp.version_minor = 0;
    // Character set and language belong to the whole table, so the latest call decides them for
    // fonts created earlier too. UCS-2 has a different number in the text parameters and has to be
    // translated.
    mp.char_set = char_set == FMTLIB_CHARSET_UCS2 ? FMTLIB_NAVO_CHARSET_UCS2 : char_set;
    mp.language = lang == kLangEnglish ? 0 : 21;
    // Replaces whatever the slot held; the other slots keep their fonts.
    mp.font[font] = FMTLIBMpFont{font, point, value1, value2, face, direction};
    p->maker.text.render_mode = 0;
    return 0;
}

uint32_t FmtLibPdfCvtBeginText(int kind, FMTLIBPdfParam* p) {
    FMTLIBPdfMakerParam& m = p->maker;
    // Records from the file are never mixed with existing ones: a list that is not empty is
    // refused before the file is opened.
    if (m.text.first != nullptr)
        return argument_error(kind, "FmtLibPdfCvtBeginText() Invalid argument.\n");
    FMTLIBPdfDiskParam* disk = m.page.ocr_disk;
    if (disk == nullptr || FmtLibPdfDiskOpen(kind, disk, m.page.ocr_file) != 0)
        return FMTLIB_PDF_RESULT_ARGUMENT;
    FMTLIBMpParam& mp = m.text.mp;
    uint32_t status = 0;
    // Parameters are already in place, so the call succeeds without adding records, although the
    // file had to open first.
    if (mp.loaded != 0) {
        FmtLibPdfDiskClose(kind, disk);
        return 0;
    }
    if (FmtLibNavoGetParameter(disk->file, &mp, &status) != 0 || mp.char_set < 0 ||
        mp.char_set == 5 || mp.char_set > FMTLIB_NAVO_CHARSET_UCS2) {
        FmtLibPdfDiskClose(kind, disk);
        return FMTLIB_PDF_RESULT_ARGUMENT;
    }
    // Set after the file's own value has passed the check above, and before the first data record
    // is read, since it governs how strings are delivered.
    mp.char_set = FMTLIB_NAVO_CHARSET_UCS2;
    uint32_t r = 0;
    FMTLIBMpData d{};
    // Stops at the first record that is refused or when the reader returns non-zero, which it also
    // does at the end of the file.
    while (r == 0 && FmtLibNavoGetDataExt(disk->file, &mp, &d, &status) == 0) {
        r = take_record(kind, p, d);
        if (r == FMTLIB_PDF_RESULT_DATA) r = FMTLIB_PDF_RESULT_ARGUMENT;
    }
    FmtLibPdfDiskClose(kind, disk);
    // The status tells a normal end of file from a reading error. Failures of either sort give the
    // argument code, even a failed allocation, and records appended so far stay in the list.
    if (r != 0 || status != FMTLIB_NAVO_END_OF_FILE) return FMTLIB_PDF_RESULT_ARGUMENT;
    // Set after a complete read alone, so a failed attempt does not mark the parameters as loaded
    // here.
    mp.loaded = 1;
    return 0;
}

}  // extern "C"
