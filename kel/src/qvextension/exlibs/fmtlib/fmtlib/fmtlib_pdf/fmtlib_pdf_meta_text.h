// The document information conversions both writers share: a text to UCS-2 big-endian (each
// writer reports the outcome with its own messages) and the encipherment of a custom value.
#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"

namespace fmtlib_pdf_meta {

enum class Ucs2Status {
    kConverted,
    kEmpty,            // null, or no byte (unit) before the terminator
    kTooLong,          // `limit` bytes or more
    kCharSet,          // a character-set code without conversion
    kInputDescriptor,  // the string descriptors could not be made
    kOutputDescriptor,
    kConversionFailed,  // the conversion refused the text; `routine` names it
};

struct Ucs2Result {
    Ucs2Status status;
    int32_t input_length;  // bytes before the terminator
    const char* routine;   // the conversion routine chosen, or null
};

// Converts `text` (terminated by a zero byte, or a zero unit for character set 11, whose units
// are in host order) into `out` of `room` bytes, two zero bytes following the text;
// `*out_length` is the text's byte count on success. Texts of `limit` bytes or more are
// refused before anything is converted.
Ucs2Result to_ucs2(const void* text, int32_t char_set, int32_t limit, uint8_t* out, uint16_t room,
                   int32_t* out_length);

// A custom value given as `count` hexadecimal digits of UTF-16BE units, enciphered with its
// byte-order mark as one string of `object` through `area`, and written to `out` as lower-case
// hexadecimal digits of the cipher bytes with a terminator: the digit count, or a negative code.
int encrypt_hex_value(int kind, FMTLIBPdfEncHdl* enc, FMTLIBPdfObjRef object, const char* digits,
                      int32_t count, const FMTLIBPdfBuffer& area, char* out, int32_t room);

}  // namespace fmtlib_pdf_meta
