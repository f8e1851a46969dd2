/*
 * Date, matrix, colour and escaping helpers behind a C interface. Both date calls share
 * local_date, which checks the arguments and breaks the time down before anything is written, so
 * they differ only in their format and minimum size. The two YCbCr conversions share ycc_to_rgb
 * and differ in whether they scale to 0..1 or round to bytes. No state is kept between calls; the
 * kind argument serves error reports only.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util";
#define PDF_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", kSourcePath, __VA_ARGS__)

// The offset is held as a sign and two magnitudes because an hour field of 0 could not carry a
// minus by itself.
struct LocalDate {
    std::tm tm;
    char sign;
    int offset_hours;
    int offset_minutes;
};

// These ranges keep each printed field at two digits, which the fixed date sizes rely on. The year
// needs no check: a 32-bit count of seconds from 1970 ends in 2106.
bool fields_in_range(const std::tm& tm) {
    return tm.tm_wday >= 0 && tm.tm_wday <= 6 && tm.tm_yday >= 0 && tm.tm_yday <= 365 &&
           tm.tm_sec >= 0 && tm.tm_sec <= 61 && tm.tm_min >= 0 && tm.tm_min <= 59 &&
           tm.tm_hour >= 0 && tm.tm_hour <= 23 && tm.tm_mday >= 1 && tm.tm_mday <= 31 &&
           tm.tm_mon >= 0 && tm.tm_mon <= 11;
}

// The record's local time, broken down as UTC after adding the offset; 0 or an error number.
int local_date(int kind, const char* function, const FMTLIBTime* time, const char* dest,
               int32_t size, int32_t min_size, LocalDate& date) {
    // Null pointers give the data error, while a bad offset, size or time gives the bad-value
    // error. The checks come before any output, so a refused call leaves the destination as it
    // was.
    if (time == nullptr) {
        PDF_ERR(kind, "%s() Data error(src).\n", function);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (dest == nullptr) {
        PDF_ERR(kind, "%s() Data error(dest).\n", function);
        return FMTLIB_PDF_ERR_DATA;
    }
    // The offset is in minutes. The limit of 2460 is 41 hours, so the hours print in two digits
    // and the multiplication by 60 below cannot overflow.
    if (time->timezone < -FMTLIB_PDF_TZ_LIMIT || time->timezone > FMTLIB_PDF_TZ_LIMIT) {
        PDF_ERR(kind, "%s() Data error(src->timezone).\n", function);
        return FMTLIB_PDF_ERR_BAD_VALUE;
    }
    if (size < min_size) {
        PDF_ERR(kind, "%s() Data error(dest_size).\n", function);
        return FMTLIB_PDF_ERR_BAD_VALUE;
    }
    // The sum wraps in 32 bits as the record's unsigned time does.
    const std::uint32_t local = time->time + static_cast<std::uint32_t>(time->timezone * 60);
    // For example, time 0 with an offset of -30 becomes 4294965496, a moment in 2106, not one in
    // 1969.
    const std::time_t seconds = static_cast<std::time_t>(local);
    if (gmtime_r(&seconds, &date.tm) == nullptr || !fields_in_range(date.tm)) {
        PDF_ERR(kind, "%s() Data error(t_st).\n", function);
        return FMTLIB_PDF_ERR_BAD_VALUE;
    }
    // The sign is the whole offset's, also when its hours are 0.
    const int magnitude = time->timezone < 0 ? -time->timezone : time->timezone;
    // An offset of -30 gives '-', 0 and 30, printed as -00'30'.
    date.sign = time->timezone < 0 ? '-' : '+';
    date.offset_hours = magnitude / 60;
    date.offset_minutes = magnitude % 60;
    return 0;
}

struct Rgb {
    double red, green, blue;
};

// YCbCr to unscaled RGB with the single-precision factors, arithmetic in double.
Rgb ycc_to_rgb(std::uint32_t colour) {
    // Y is in the lowest byte, then Cb, then Cr. Chroma is centred on 128, so a colour with both
    // at 128 comes out grey with all three results equal to Y. Results can leave 0..255, and the
    // callers clamp them.
    const double y = colour & 0xFF;
    const double cb = static_cast<double>((colour >> 8) & 0xFF) - 128.0;
    const double cr = static_cast<double>((colour >> 16) & 0xFF) - 128.0;
    return {y + static_cast<double>(1.402f) * cr,
            y - static_cast<double>(0.34414f) * cb - static_cast<double>(0.71414f) * cr,
            y + static_cast<double>(1.772f) * cb};
}

double clamp_unit(double v) { return std::clamp(v, 0.0, 1.0); }

// The clamp must come before the narrowing: a red of 433.05 truncates to 433 and becomes 255,
// where a bare cast to a byte would wrap to 177.
std::uint8_t to_byte(double v) {
    const double truncated = static_cast<double>(static_cast<long>(v + 0.5));
    return static_cast<std::uint8_t>(std::clamp(truncated, 0.0, 255.0));
}

// The escaped form of one byte: its length and bytes.
int escape_byte(std::uint8_t c, std::uint8_t out[2]) {
    // An escape fills both output bytes, so the caller must have two free whatever the byte is.
    // Other control bytes, zero included, pass through as they are.
    switch (c) {
        case '\t':
            out[1] = 't';
            break;
        case '\n':
            out[1] = 'n';
            break;
        case '\f':
            out[1] = 'f';
            break;
        case '\r':
            out[1] = 'r';
            break;
        case '(':
        case ')':
        case '\\':
            out[1] = c;
            break;
        default:
            out[0] = c;
            return 1;
    }
    out[0] = '\\';
    return 2;
}

}  // namespace

extern "C" {

int FmtLibPdfUtilTm2PdfDate(int kind, const FMTLIBTime* time, char* dest, int32_t size) {
    LocalDate d{};
    const int r =
        local_date(kind, "FmtLibPdfUtilTm2PdfDate", time, dest, size, FMTLIB_PDF_DATE_SIZE, d);
    if (r != 0) return r;
    // The text is 23 characters: 2 for the prefix, 14 digits, the sign and 6 for the offset. With
    // the zero that is exactly the minimum size of 24.
    std::snprintf(dest, static_cast<std::size_t>(size), "D:%4d%02d%02d%02d%02d%02d%c%02d'%02d'",
                  d.tm.tm_year + 1900, d.tm.tm_mon + 1, d.tm.tm_mday, d.tm.tm_hour, d.tm.tm_min,
                  d.tm.tm_sec, d.sign, d.offset_hours, d.offset_minutes);
    return 0;
}

int FmtLibPdfUtilTm2IsoDate(int kind, const FMTLIBTime* time, char* dest, int32_t size) {
    LocalDate d{};
    const int r =
        local_date(kind, "FmtLibPdfUtilTm2IsoDate", time, dest, size, FMTLIB_PDF_ISO_DATE_SIZE, d);
    if (r != 0) return r;
    // This form takes 25 characters and the zero, hence the minimum of 26.
    std::snprintf(dest, static_cast<std::size_t>(size), "%4d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  d.tm.tm_year + 1900, d.tm.tm_mon + 1, d.tm.tm_mday, d.tm.tm_hour, d.tm.tm_min,
                  d.tm.tm_sec, d.sign, d.offset_hours, d.offset_minutes);
    return 0;
}

void FmtLibPdfUtilMultiplyCTM(int, const double a[6], const double b[6], double result[6]) {
    // Both inputs are copied to locals first, which is what lets the result overwrite either of
    // them.
    const double a1 = a[0], b1 = a[1], c1 = a[2], d1 = a[3], e1 = a[4], f1 = a[5];
    const double a2 = b[0], b2 = b[1], c2 = b[2], d2 = b[3], e2 = b[4], f2 = b[5];
    result[0] = a1 * a2 + b1 * c2;
    result[1] = a1 * b2 + b1 * d2;
    result[2] = c1 * a2 + d1 * c2;
    result[3] = c1 * b2 + d1 * d2;
    // The first matrix applies first: a shift by (10, 20) followed by a scale of 2 gives a shift
    // of (20, 40).
    result[4] = e1 * a2 + f1 * c2 + e2;
    result[5] = e1 * b2 + f1 * d2 + f2;
}

void FmtLibPdfUtilAbcToDoubleRgb(int kind, double* red, double* green, double* blue,
                                 uint32_t colour, int32_t colour_space) {
    // The YCbCr branch divides in double, the RGB branch in single precision before widening, so
    // 51 gives the float nearest 0.2 and not the double. The tests compare both exactly.
    if (colour_space == FMTLIB_PDF_CS_YCC) {
        const Rgb rgb = ycc_to_rgb(colour);
        *red = rgb.red / 255.0;
        *green = rgb.green / 255.0;
        *blue = rgb.blue / 255.0;
    } else if (colour_space == FMTLIB_PDF_CS_RGB) {
        *red = static_cast<float>(colour & 0xFF) / 255.0f;
        *green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
        *blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    } else {
        // Nothing is assigned for an unknown code, yet the clamping below still reads the outputs.
        // The caller must have set them beforehand: 0.25 stays, 2.0 becomes 1.0.
        PDF_ERR(kind, "FmtLibPdfUtilAbcToDoubleRgb() Unknown Color Space(cs = %d).\n",
                colour_space);
    }
    *red = clamp_unit(*red);
    *green = clamp_unit(*green);
    *blue = clamp_unit(*blue);
}

void FmtLibPdfUtilYccToRgb(int, uint8_t* red, uint8_t* green, uint8_t* blue, uint32_t colour) {
    const Rgb rgb = ycc_to_rgb(colour);
    *red = to_byte(rgb.red);
    *green = to_byte(rgb.green);
    *blue = to_byte(rgb.blue);
}

// No colour matrix is applied. The three bytes are unpacked from the lowest up and widened, so
// 0x030201 gives 1, 2 and 3.
void FmtLibPdfUtilRgbToXyz(int, double* x, double* y, double* z, uint32_t colour) {
    *x = colour & 0xFF;
    *y = (colour >> 8) & 0xFF;
    *z = (colour >> 16) & 0xFF;
}

int FmtLibPdfUtilEscape(int kind, uint8_t* dest, int32_t dest_size, const uint8_t* src,
                        int32_t src_length) {
    // A source as long as the destination leaves no room for the zero, so it is refused here
    // without a report. A null source is accepted when its length is 0.
    if (src_length < 0 || src_length >= dest_size || dest == nullptr ||
        (src == nullptr && src_length > 0)) {
        return -1;
    }
    int32_t written = 0;
    for (int32_t i = 0; i < src_length; ++i) {
        // Two free bytes are asked for even for a plain byte, but this refuses nothing that would
        // fit, since a plain byte also needs the zero after it.
        if (dest_size - written < 2) {
            PDF_ERR(kind, "FmtLibPdfUtilEscape() (size = %d).\n", dest_size);
            return -1;
        }
        written += escape_byte(src[i], dest + written);
    }
    // An escape may have used the last two bytes: "a(" in a destination of 3 gets this far with
    // none left. The destination has then already been written to.
    if (dest_size - written < 1) {
        PDF_ERR(kind, "FmtLibPdfUtilEscape() (size = %d).\n", dest_size);
        return -1;
    }
    dest[written] = 0;
    return written;
}

int FmtLibPdfUtilCvtSecLibErr(int kind, int32_t result) {
    switch (result) {
        case 0:
            return 0;
        case -1:
            return FMTLIB_PDF_ERR_SECLIB;
        case -10:
            return FMTLIB_PDF_ERR_SECLIB_10;
        case -11:
            return FMTLIB_PDF_ERR_SECLIB_11;
        case -12:
            return FMTLIB_PDF_ERR_SECLIB_12;
        case -20:
            return FMTLIB_PDF_ERR_SECLIB_20;
        case -21:
            return FMTLIB_PDF_ERR_SECLIB_21;
        default:
            // Any other result, positive ones included, is reported and then treated like -1.
            PDF_ERR(kind, "FmtLibPdfUtilCvtSecLibErr() Unknown error(error = %d).\n", result);
            return FMTLIB_PDF_ERR_SECLIB;
    }
}

}  // extern "C"
