// Text conversions of the document information: texts to UCS-2 big-endian, custom names to
// #-escaped UTF-8 and custom values to hexadecimal digits.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_meta_text.h"

namespace {

using fmtlib_pdf_maker::kSourcePath;

// Converts information texts to big-endian UCS-2 and writes names and values as hexadecimal
// digits. to_ucs2 measures the input, swaps host-order UCS-2 itself or picks a routine from the
// table, and hands back a status without reporting anything; FmtLibPdfMakerCreateUCS2MetaData
// turns that status into a message and a return code. The other functions are independent loops
// without shared state, though the digit pairs written by FmtLibPdfMakerConvUTF8StrToUTF8Code have
// the form that FmtLibPdfMakerAddSharpToUTF8Code reads.
struct Conversion {
    int32_t code;
    int (*convert)(const FmtLibStr*, FmtLibStr*);
    const char* name;
};

// Host-order UCS-2 has no row because to_ucs2 handles it before the search. The name ends up in
// the error message, so it has to match the routine beside it.
constexpr Conversion kConversions[] = {
    {FMTLIB_CHARSET_CP1250, FmtLibStr_CvtCp1250ToUcs, "FmtLibStr_CvtCp1250ToUcs"},
    {FMTLIB_CHARSET_CP1251, FmtLibStr_CvtCp1251ToUcs, "FmtLibStr_CvtCp1251ToUcs"},
    {FMTLIB_CHARSET_CP1252, FmtLibStr_CvtCp1252ToUcs, "FmtLibStr_CvtCp1252ToUcs"},
    {FMTLIB_CHARSET_CP1253, FmtLibStr_CvtCp1253ToUcs, "FmtLibStr_CvtCp1253ToUcs"},
    {FMTLIB_CHARSET_CP1254, FmtLibStr_CvtCp1254ToUcs, "FmtLibStr_CvtCp1254ToUcs"},
    {FMTLIB_CHARSET_SJIS, FmtLibStr_CvtShiftJis2Ucs, "FmtLibStr_CvtShiftJis2Ucs"},
    {FMTLIB_CHARSET_EUCKR, FmtLibStr_CvtEucKr2Ucs, "FmtLibStr_CvtEucKr2Ucs"},
    {FMTLIB_CHARSET_GB18030, FmtLibStr_CvtGb18030ToUcs, "FmtLibStr_CvtGb18030ToUcs"},
    {FMTLIB_CHARSET_BIG5, FmtLibStr_CvtBigFive2Ucs, "FmtLibStr_CvtBigFive2Ucs"},
    {FMTLIB_CHARSET_UTF8, FmtLibStr_CvtUtf2Ucs, "FmtLibStr_CvtUtf2Ucs"},
};

// Bytes before the terminator: a zero byte, or for host-order UCS-2 a zero unit.
int32_t input_length(const void* text, int32_t char_set, int32_t limit) {
    // A result that reaches `limit` means no terminator was found in that many bytes, which
    // to_ucs2 takes as too long.
    if (char_set != FMTLIB_CHARSET_UCS2) {
        return static_cast<int32_t>(strnlen(static_cast<const char*>(text), limit));
    }
    const auto* bytes = static_cast<const uint8_t*>(text);
    int32_t n = 0;
    // Steps by whole units, so a single zero byte inside a unit does not end the text. An even
    // limit keeps the last two-byte read within it: with 8, the offsets are 0, 2, 4 and 6.
    for (uint16_t unit = 0; n < limit; n += 2) {
        std::memcpy(&unit, bytes + n, 2);
        if (unit == 0) break;
    }
    return n;
}

// Host-order units swapped into big-endian order, cut to room - 2 bytes.
int32_t swap_units(const void* text, int32_t length, int32_t room, uint8_t* out) {
    // Two bytes stay free for the terminator, and the mask keeps a cut on a unit boundary. With a
    // length of 12, a room of 10 gives 8 bytes, and so does a room of 11, where 9 is rounded down.
    const int32_t n = length < room - 2 ? length : (room - 2) & ~1;
    const auto* in = static_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < n; i += 2) {
        uint16_t unit = 0;
        std::memcpy(&unit, in + i, 2);
        // Shifting makes the order independent of the host: the unit 0x0041 is written as 00 41.
        out[i] = static_cast<uint8_t>(unit >> 8);
        out[i + 1] = static_cast<uint8_t>(unit);
    }
    // The zero unit is not part of the returned length.
    out[n] = out[n + 1] = 0;
    return n;
}

}  // namespace

namespace fmtlib_pdf_meta {

// Writes `out_length` only when the text was converted; with every other status the caller's value
// stands. The length inside the result is that of the input in bytes, not of the output.
Ucs2Result to_ucs2(const void* text, int32_t char_set, int32_t limit, uint8_t* out, uint16_t room,
                   int32_t* out_length) {
    if (text == nullptr) return {Ucs2Status::kEmpty, 0, nullptr};
    const int32_t length = input_length(text, char_set, limit);
    if (length >= limit) return {Ucs2Status::kTooLong, length, nullptr};
    if (length == 0) return {Ucs2Status::kEmpty, 0, nullptr};
    if (char_set == FMTLIB_CHARSET_UCS2) {
        *out_length = swap_units(text, length, room, out);
        return {Ucs2Status::kConverted, length, nullptr};
    }
    const Conversion* conversion = nullptr;
    for (const Conversion& c : kConversions) {
        if (c.code == char_set) conversion = &c;
    }
    if (conversion == nullptr) return {Ucs2Status::kCharSet, length, nullptr};
    FmtLibStr in{};
    FmtLibStr converted{};
    if (FmtLibStr_Make(&in, const_cast<char*>(static_cast<const char*>(text)), 0) != 0) {
        return {Ucs2Status::kInputDescriptor, length, conversion->name};
    }
    // The descriptor was made with a size of 0, so the measured length is set by hand.
    in.length = static_cast<uint16_t>(length);
    if (FmtLibStr_Make(&converted, reinterpret_cast<char*>(out), room) != 0) {
        return {Ucs2Status::kOutputDescriptor, length, conversion->name};
    }
    if (conversion->convert(&in, &converted) != 0) {
        return {Ucs2Status::kConversionFailed, length, conversion->name};
    }
    *out_length = converted.length;
    return {Ucs2Status::kConverted, length, conversion->name};
}

}  // namespace fmtlib_pdf_meta

extern "C" {

// Uses `limit` both as the bound of the input and, cut to 16 bits, as the room of the output, so
// it must stay below 65536. With a limit of 8, UCS-2 input has at most 6 bytes and fits uncut
// beside its terminator.
int FmtLibPdfMakerCreateUCS2MetaData(int kind, const void* text, int32_t limit, uint8_t* out,
                                     int32_t* out_length, int32_t char_set) {
    using fmtlib_pdf_meta::Ucs2Status;
    const fmtlib_pdf_meta::Ucs2Result r = fmtlib_pdf_meta::to_ucs2(
        text, char_set, limit, out, static_cast<uint16_t>(limit), out_length);
    switch (r.status) {
        case Ucs2Status::kConverted:
        // An absent or empty text is a success that leaves `out` and `out_length` untouched.
        case Ucs2Status::kEmpty:
            return 0;
        case Ucs2Status::kTooLong:
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() Data error(inMeta string is too long).\n");
            return FMTLIB_PDF_ERR_DATA;
        case Ucs2Status::kCharSet:
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() invalid character set.\n");
            return FMTLIB_PDF_ERR_DATA;
        case Ucs2Status::kInputDescriptor:
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibStr_Make error(inStr).\n");
            return FMTLIB_PDF_ERR_SPACE;
        case Ucs2Status::kOutputDescriptor:
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibStr_Make error(outStr).\n");
            return FMTLIB_PDF_ERR_SPACE;
        case Ucs2Status::kConversionFailed:
            // The entry keeps its byte-order mark alone.
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() %s error.\n", r.routine);
            *out_length = 0;
            return 0;
    }
    return 0;
}

int FmtLibPdfMakerConvUTF8StrToUTF8Code(const char* text, int32_t /*length*/, char* out,
                                        int32_t room) {
    int32_t digits = 0;
    // Each byte needs two digits and room for a terminator. With a room of 6, "abc" becomes
    // "6162": after four digits only 2 are left and the loop ends.
    for (const char* p = text; *p != '\0' && room - digits >= 3; ++p, digits += 2) {
        std::snprintf(out + digits, 3, "%02x", static_cast<unsigned char>(*p));
    }
    out[digits] = '\0';
    return digits;
}

int FmtLibPdfMakerAddSharpToUTF8Code(const char* hex, int32_t count, char* out, int32_t limit) {
    // Appends at `count` and writes whole groups or nothing, with no terminator. From count 5,
    // "e282" fills up to 11 with a limit of 12, but stops at 8 with a limit of 11, as 8 + 3 is not
    // below it.
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0' && count + 3 < limit; p += 2) {
        out[count++] = '#';
        out[count++] = p[0];
        out[count++] = p[1];
    }
    return count;
}

int FmtLibPdfMakerConvUCS2StrToUCS2Code(const uint8_t* text, int32_t /*length*/, char* out,
                                        int32_t room) {
    int32_t digits = 0;
    // Ends at a zero unit, not at a zero byte, so 00 41 gives "0041". The bound leaves space for
    // both closing zeros: a room of 10 takes 8 digits and the zeros at 8 and 9.
    for (const uint8_t* p = text; (p[0] != 0 || p[1] != 0) && digits + 4 < room - 1; p += 2) {
        std::snprintf(out + digits, 5, "%02x%02x", p[0], p[1]);
        digits += 4;
    }
    out[digits] = out[digits + 1] = '\0';
    return digits;
}

}  // extern "C"
