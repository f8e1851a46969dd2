// The text conversions of the trailer section: information fields to UTF-16BE with a
// byte-order mark and to UTF-8, custom names to #-escaped UTF-8 and custom values to
// hexadecimal digits. A failed conversion refuses the document.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_meta_text.h"

namespace {

using fmtlib_pdf_meta::Ucs2Status;

// A PDF text string that starts with these two bytes is read as UTF-16BE; without them a reader
// would take it for single-byte text. kValuePrefix is the same mark spelled as hexadecimal digits.
constexpr uint8_t kByteOrderMark[2] = {0xFE, 0xFF};
constexpr const char kValuePrefix[] = "FEFF";

// What differs between the setters that share the conversion code. too_long is used directly as a
// format string with the input length as its one argument, so it must keep exactly one %d.
struct Setter {
    const char* name;
    const char* too_long;
    bool utf8_message;  // the author's setter has no message of its own for the UTF-8 step
};

// The field in UCS-2 (big-endian, two zero bytes behind) with its byte count; 0 or 0x10001008
// after the setter's messages. `empty` is set for a null or empty field.
int field_to_ucs2(int kind, const Setter& s, const void* text, int32_t char_set, int32_t limit,
                  uint8_t* out, uint16_t room, int32_t* length, bool* empty) {
    *length = 0;
    const fmtlib_pdf_meta::Ucs2Result r =
        fmtlib_pdf_meta::to_ucs2(text, char_set, limit, out, room, length);
    *empty = r.status == Ucs2Status::kEmpty;
    switch (r.status) {
        case Ucs2Status::kConverted:
        case Ucs2Status::kEmpty:
            return 0;
        case Ucs2Status::kTooLong:
            PARTS_ERR(kind, s.too_long, r.input_length);
            return FMTLIB_L_PDF_ERR_SPACE;
        case Ucs2Status::kCharSet:  // 5, 6 and unknown codes have no conversion
            PARTS_ERR(kind, "%s() invalid character set %d.\n", s.name, char_set);
            break;
        case Ucs2Status::kInputDescriptor:
            PARTS_ERR(kind, "%s() FmtLibStr_Make error(inStr) ret=%d.\n", s.name, -1);
            break;
        case Ucs2Status::kOutputDescriptor:
            PARTS_ERR(kind, "%s() FmtLibStr_Make error(ooutStr) ret=%d.\n", s.name, -1);
            break;
        case Ucs2Status::kConversionFailed:
            // Shift JIS failures have the position line alone.
            if (char_set != FMTLIB_CHARSET_SJIS) {
                PARTS_ERR(kind, "%s() %s error ret=%d.\n", s.name, r.routine, -1);
            }
            break;
    }
    // The cases that break out share the code of the too-long case, so a caller can tell them
    // apart only by the message.
    return FMTLIB_L_PDF_ERR_SPACE;
}

// Converts length bytes of UCS-2 to UTF-8. out_length is stored even when the conversion itself
// fails, and Parts_CustomNameStringSet relies on that; it stays untouched when a descriptor cannot
// be made, so callers set it to 0 beforehand.
int utf8_of(const uint8_t* ucs2, uint32_t length, char* out, uint16_t room, uint32_t* out_length) {
    FmtLibStr in{};
    FmtLibStr utf8{};
    if (FmtLibStr_Make(&in, const_cast<char*>(reinterpret_cast<const char*>(ucs2)), 0) != 0 ||
        FmtLibStr_Make(&utf8, out, room) != 0) {
        return -1;
    }
    // Set by hand because no scan for a zero byte could find the end: a Latin letter in UCS-2
    // already has a zero high byte. The field is 16 bits wide, so length must stay below 65536.
    in.length = static_cast<uint16_t>(length);
    const int r = FmtLibStr_CvtUcs2Utf(&in, &utf8);
    *out_length = utf8.length;
    return r;
}

// Fills both forms of one field: info for the information dictionary and xmp for the metadata
// packet. "Hi" gives the info bytes FE FF 00 48 00 69 with length 6, and "Hi" in xmp with length
// 2.
int set_meta_text(int kind, const Setter& s, const void* text, int32_t char_set,
                  L_PDF_MetaText* out) {
    if (out == nullptr) {
        PARTS_ERR(kind, "%s() Invalid argument.\n", s.name);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // The empty result is stored before anything can fail, so a null or empty text succeeds with
    // the mark alone and an empty xmp string.
    std::memcpy(out->info, kByteOrderMark, 2);
    out->info_length = 2;
    out->xmp[0] = '\0';
    out->xmp_length = 0;
    int32_t length = 0;
    bool empty = false;
    // The text goes behind the mark, hence the offset of 2 and the room reduced by 2. The UTF-8
    // step below reads it back from the same place.
    int r = field_to_ucs2(kind, s, text, char_set, FMTLIB_L_PDF_META_LIMIT, out->info + 2,
                          FMTLIB_L_PDF_META_FORM_SIZE - 2, &length, &empty);
    if (r == 0 && !empty) {
        out->info_length += static_cast<uint32_t>(length);
        if (utf8_of(out->info + 2, static_cast<uint32_t>(length), out->xmp, sizeof out->xmp,
                    &out->xmp_length) != 0) {
            if (s.utf8_message)
                PARTS_ERR(kind, "%s() FmtLibStr_CvtUcs2Utf error ret=%d.\n", s.name, -1);
            r = FMTLIB_L_PDF_ERR_SPACE;
        }
    }
    if (r != 0) PARTS_ERR(kind, "%s() ret error. %d\n", s.name, r);
    return r;
}

}  // namespace

extern "C" {

// The four field setters differ only in their messages, so a change to the conversion belongs in
// set_meta_text. They share one signature because the trailer section calls them through a
// function pointer.
int Parts_StringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out) {
    static constexpr Setter kSetter{"Parts_StringSet",
                                    "Parts_StringSet() user name string is too long %d.\n", false};
    return set_meta_text(kind, kSetter, text, char_set, out);
}

int Parts_KeywordStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out) {
    static constexpr Setter kSetter{"Parts_KeywordStringSet",
                                    "Parts_KeywordStringSet() keyword string is too long %d.\n",
                                    true};
    return set_meta_text(kind, kSetter, text, char_set, out);
}

int Parts_TitleStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out) {
    static constexpr Setter kSetter{"Parts_TitleStringSet",
                                    "Parts_TitleStringSet() title string is too long %d.\n", true};
    return set_meta_text(kind, kSetter, text, char_set, out);
}

int Parts_SubtitleStringSet(int kind, const void* text, int32_t char_set, L_PDF_MetaText* out) {
    static constexpr Setter kSetter{"Parts_SubtitleStringSet",
                                    "Parts_SubtitleStringSet() subtitle string is too long %d.\n",
                                    true};
    return set_meta_text(kind, kSetter, text, char_set, out);
}

// Builds a PDF name in block by way of UCS-2, UTF-8 and hexadecimal digits. The result is the
// slash counted by prefix_length, then length characters, then a zero.
int Parts_CustomNameStringSet(int kind, const void* name, int32_t char_set, char* block,
                              uint8_t* prefix_length, uint32_t* length) {
    static constexpr Setter kSetter{
        "Parts_CustomNameStringSet",
        "Parts_CustomNameStringSet() customMeta[i] string is too long %d.\n", true};
    // Missing outputs give the space code here, not the argument code that set_meta_text returns.
    if (prefix_length == nullptr || length == nullptr || block == nullptr) {
        PARTS_ERR(kind, "Parts_CustomNameStringSet() Info_out_Size NULL.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // A complete "/" is in place before the conversion, so an empty name returns success with
    // length 0 and a usable block.
    block[0] = '/';
    block[1] = '\0';
    *prefix_length = 1;
    *length = 0;
    uint8_t ucs2[FMTLIB_L_PDF_META_FORM_SIZE];
    int32_t bytes = 0;
    bool empty = false;
    int r = field_to_ucs2(kind, kSetter, name, char_set, FMTLIB_L_PDF_CUSTOM_NAME_LIMIT, ucs2,
                          sizeof ucs2, &bytes, &empty);
    if (r != 0 || empty) {
        if (r != 0) PARTS_ERR(kind, "Parts_CustomNameStringSet() ret error. %d\n", r);
        return r;
    }
    // UTF-8 of the units up to the first zero unit, whatever the character set.
    uint32_t units = 0;
    // Both bytes of a unit are tested together, since a letter such as 00 41 has one zero byte and
    // is still text. The bytes 00 41 00 00 00 42 stop at one unit and give the name "A".
    while (units * 2 < static_cast<uint32_t>(bytes) && (ucs2[units * 2] | ucs2[units * 2 + 1]) != 0)
        ++units;
    char utf8[FMTLIB_L_PDF_CUSTOM_NAME_SIZE];
    uint32_t utf8_length = 0;
    if (utf8_of(ucs2, units * 2, utf8, sizeof utf8, &utf8_length) != 0) {
        // The name is built from what the conversion produced.
        PARTS_ERR(kind, "Parts_CustomNameStringSet() FmtLibStr_CvtUcs2Utf error.\n");
    }
    // "/", three characters a byte and the terminator must fit the block.
    if (1 + 3 * static_cast<std::size_t>(utf8_length) + 1 > FMTLIB_L_PDF_CUSTOM_NAME_SIZE) {
        PARTS_ERR(kind, "Parts_CustomNameStringSet() escaped name too long %d.\n",
                  static_cast<int>(utf8_length));
        PARTS_ERR(kind, "Parts_CustomNameStringSet() ret error. %d\n", FMTLIB_L_PDF_ERR_SPACE);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // In range because of the check above: if 3 * utf8_length + 2 fits the size, utf8_length is
    // well below it.
    utf8[utf8_length] = '\0';
    // Two digits for each UTF-8 byte and the terminator.
    char hex[sizeof utf8 * 2 + 1];
    FmtLibPdfMakerConvUTF8StrToUTF8Code(utf8, static_cast<int32_t>(utf8_length), hex, sizeof hex);
    // Writing starts at index 1, behind the slash, and n counts from the start of the block. With
    // n = 6 the terminator goes to block[6] and the length without the slash is 5.
    const int32_t n =
        FmtLibPdfMakerAddSharpToUTF8Code(hex, 1, block, FMTLIB_L_PDF_CUSTOM_NAME_SIZE);
    block[n] = '\0';
    *length = static_cast<uint32_t>(n - 1);
    return 0;
}

// Writes the value as hexadecimal digits of UTF-16BE behind the mark. The one letter "A" becomes
// the bytes 00 41 and the block "FEFF0041", with prefix_length 4 and length 4.
int Parts_CustomValStringSet(int kind, const void* value, int32_t char_set, char* block,
                             uint8_t* prefix_length, uint32_t* length) {
    static constexpr Setter kSetter{
        "Parts_CustomValStringSet",
        "Parts_CustomValStringSet() customMeta[i] string is too long %d.\n", true};
    if (prefix_length == nullptr || length == nullptr || block == nullptr) {
        PARTS_ERR(kind, "Parts_CustomValStringSet() Info_out_Size NULL.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The size includes the terminator, so five bytes are copied and the block is already a
    // finished string if the value turns out to be empty.
    std::memcpy(block, kValuePrefix, sizeof kValuePrefix);
    *prefix_length = 4;
    *length = 0;
    uint8_t ucs2[FMTLIB_L_PDF_META_FORM_SIZE];
    int32_t bytes = 0;
    bool empty = false;
    const int r = field_to_ucs2(kind, kSetter, value, char_set, FMTLIB_L_PDF_META_LIMIT, ucs2,
                                sizeof ucs2, &bytes, &empty);
    if (r != 0) PARTS_ERR(kind, "Parts_CustomValStringSet() ret error. %d\n", r);
    // For an empty value r is 0 here: the call succeeds and leaves the prefix alone in the block.
    // Unlike a name, a value is not cut at a zero unit.
    if (r != 0 || empty) return r;
    // Four digits a unit: 2049 units and the prefix fit the 12,300-byte block.
    *length = static_cast<uint32_t>(FmtLibPdfMakerConvUCS2StrToUCS2Code(
        ucs2, bytes, block + 4, FMTLIB_L_PDF_CUSTOM_VALUE_SIZE - 4));
    return 0;
}

}  // extern "C"
