// Pieces shared by the encryption layer's source files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"

namespace fmtlib_pdf_enc {

inline constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc";
#define ENC_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", ::fmtlib_pdf_enc::kSourcePath, __VA_ARGS__)

// Back-end codes.
inline constexpr int32_t kHashMd5 = 35;
inline constexpr int32_t kHashSha1 = 33;
inline constexpr int32_t kCipherRc4_40 = 19;
inline constexpr int32_t kCipherRc4_128 = 20;
// RC4 with an 80-bit key: the object keys of 40-bit files (file key and 5 bytes of reference).
inline constexpr int32_t kCipherRc4_80 = 23;
inline constexpr int32_t kCipherAes128 = 18;
inline constexpr int32_t kEnvelopedData = 21;

inline constexpr std::size_t kMd5Size = 16;
inline constexpr std::size_t kSha1Size = 20;
inline constexpr std::size_t kIvSize = 16;

struct Bytes {
    const void* data;
    std::size_t length;
};

// One digest over the pieces; false when the back end fails (the failing step is reported).
bool hash_pieces(int kind, int32_t code, const Bytes* pieces, std::size_t count, uint8_t* digest);

// One RC4 pass of `length` bytes; false on a back-end failure.
bool rc4_pass(int32_t code, const uint8_t* key, const uint8_t* in, std::size_t length,
              uint8_t* out);

// Checks that every byte of a permission array is 0 or 1; 0 or -120.
int check_parray(int kind, const uint8_t* parray);

// Clears the handle for the next file: state 2.
int clear_handle(int kind, FMTLIBPdfEncHdl* hdl);

// The dictionary text of each handler; 0 or an error number.
int write_dic_password(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec,
                       const uint8_t* identifier);
int write_dic_pki(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec, void* context);

}  // namespace fmtlib_pdf_enc
