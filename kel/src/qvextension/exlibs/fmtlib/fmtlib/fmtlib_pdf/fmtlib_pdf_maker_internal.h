// Pieces shared by the maker's source files.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"

namespace fmtlib_pdf_maker {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker";
#define MAKER_ERR(kind, ...) \
    FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_maker::kSourcePath, __VA_ARGS__)

// Fixed object numbers.
inline constexpr int32_t kInfoObj = 1;
inline constexpr int32_t kCatalogObj = 2;
inline constexpr int32_t kPagesObj = 3;
inline constexpr int32_t kFieldsObj = 4;
inline constexpr int32_t kAnnotsObj = 5;
inline constexpr int32_t kSignatureObj = 6;
inline constexpr int32_t kMetadataObj = 7;
inline constexpr int32_t kOutputIntentObj = 8;
inline constexpr int32_t kIccObj = 9;

// PDF versions as 16-bit words: low byte major (1), high byte minor.
inline uint16_t make_version(uint8_t minor) { return static_cast<uint16_t>(1 | (minor << 8)); }
inline uint8_t minor_of(uint16_t version) { return static_cast<uint8_t>(version >> 8); }
inline void raise_to(uint16_t& version, uint8_t minor) {
    if (minor_of(version) < minor) version = make_version(minor);
}

// The version a file needs for its feature code, archive type, encryption and signature,
// before any requested minimum; false for an encrypt type the security type cannot take.
// Both writers choose by it.
inline bool required_version(const FMTLIBPdfFileParam& p, uint16_t& version) {
    version = make_version(3);
    if (p.feature == 10 || p.feature == 11 || p.archive_type == 2) raise_to(version, 4);
    const uint32_t security = p.sec_param != nullptr ? p.sec_param->encrypt : 0;
    const uint32_t type = p.sec_param != nullptr ? p.sec_param->type : 0;
    if (security == FMTLIB_PDF_SEC_PASSWORD || security == FMTLIB_PDF_SEC_PUBLIC_KEY) {
        if (type == FMTLIB_PDF_ENC_AES_128) {
            raise_to(version, 6);
        } else if (type == FMTLIB_PDF_ENC_RC4_128) {
            raise_to(version, security == FMTLIB_PDF_SEC_PASSWORD ? 4 : 5);
        } else if (type != FMTLIB_PDF_ENC_RC4_40 || security != FMTLIB_PDF_SEC_PASSWORD) {
            return false;
        }
    }
    const bool signed_file = p.sig_param != nullptr && p.sig_param->type_of_signature != 0;
    if (signed_file && minor_of(version) < 6) raise_to(version, 5);
    return true;
}

// 11,289 bytes or less free: the caller drains the buffer before the next step.
inline bool room_low(const FMTLIBPdfOutBuf& b) {
    return b.size - b.used <= FMTLIB_PDF_MAKER_LOW_ROOM;
}

inline FMTLIBPdfBuffer free_area(const FMTLIBPdfOutBuf& b) {
    const int32_t room = b.size - b.used;
    return FMTLIBPdfBuffer{room > 0 ? static_cast<uint32_t>(room) : 0u, b.buf + b.used};
}

inline bool layer_open(const FMTLIBPdfMakerParam& m) {
    return m.image.status == FMTLIB_PDF_IMAGE_HEADER || m.image.status == FMTLIB_PDF_IMAGE_DATA;
}

// The checks every step starts with: both records present ("<name>() Data error(pparam,
// pbuf)." otherwise, -103) and, when `sequence` is set, no layer open (-102).
int check_step(int kind, const FMTLIBPdfMakerParam* m, const FMTLIBPdfOutBuf* pbuf,
               const char* name, bool sequence);
// A line printed into the word buffer and written as structure text of object `objno`.
int put_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
             const char* format, ...) FMTLIB_PRINTF(5, 6);
// Fixed lines written as structure text of object `objno`.
int put_lines(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
              std::initializer_list<const char*> lines);
// A line printed into the word buffer and written as stream data of object `objno`, with
// more data to follow.
int put_stream_line(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                    const char* format, ...) FMTLIB_PRINTF(5, 6);
// A stream whose length is not known yet: "/Length n 0 R" naming the next free number, the end of
// the dictionary and "stream"; the stream's start position is returned through `start`.
int open_stream(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                uint32_t* start);
// The last, empty piece of the stream's data, "\nendstream\n", "endobj\n" and the length
// object with the byte count since `start`.
int close_stream(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                 uint32_t start);
// "n 0 obj\nc\nendobj\n" for the next object number.
int put_length_object(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, uint32_t count);
// Copies up to the free space of pending work-file bytes into the output; 5 while some are
// left, 0 when all are out.
int copy_pending(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t* left);

// f[v x 72] / resolution: the product in single precision, as every placement is computed.
inline double points(int32_t v, int32_t resolution) {
    return static_cast<double>(static_cast<float>(v) * 72.0f) / resolution;
}
// f[v x 72 / 2540]: hundredths of a millimetre as points.
inline double mm100_points(int32_t v) {
    return static_cast<double>(static_cast<float>(v) * 72.0f / 2540.0f);
}

// The vertical translation of a page image placed `y_offset` below the top of a page
// `paper_height` high (both 1/100 mm): f[(paper_height - y_offset) / 2540] less the image's
// height in inches, in points.
inline double top_placement(int32_t paper_height, int32_t y_offset, int32_t image_height,
                            int32_t resolution) {
    const float top = static_cast<float>(paper_height - y_offset) / 2540.0f;
    return (static_cast<double>(top) - static_cast<double>(image_height) / resolution) * 72.0;
}
// The matrix of text turned by `rotate` degrees (90, 180 or 270) on a page of `width` x
// `height` points: the rotation, then the translation that brings the text back onto the page.
// False for any other angle.
bool text_rotation(int kind, int32_t rotate, double width, double height, double ctm[6]);

// A page side of `h` points is clamped to 3 to 14400; the content moves with the clamped edge
// (a translation needing no move is left as it is, its sign included).
inline void shift_for_clamp(double h, double& t) {
    if (h < 3.0) t += 3.0 - h;
    if (h > 14400.0) t += 14400.0 - h;
}
// Registers a page's font class for the file (see own_fonts).
void use_font_class(FMTLIBPdfMakerParam& m, uint32_t font_class);
// The object behind the page's font name /F<name>.
int32_t font_object(const FMTLIBPdfMakerParam& m, int32_t name);
// Before the page object: the page's fonts, when they are its class's own and not yet written.
int put_own_fonts(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf);

}  // namespace fmtlib_pdf_maker
