// Per-object encipherment of strings and streams.
#include <cstring>
#include <iterator>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace {

using namespace fmtlib_pdf_enc;

constexpr uint8_t additionalBytesForAES[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"
// The one data type whose output is escaped; 2 and 3 are handled alike as raw stream bytes.
constexpr uint32_t kString = 1;

// The object key: MD5 over the file key, three bytes of the number and two of the generation,
// low byte first, and the AES salt.
bool set_enc_key(int kind, const FMTLIBPdfEncHdl* hdl, const FMTLIBPdfObjRef& obj, uint8_t* key,
                 std::size_t* key_length) {
    // Object 300 (0x12C) of generation 0 gives the bytes 2C 01 00 00 00. Number and generation go
    // into the key, so the caller must pass the same reference that the object has in the file.
    const auto number = static_cast<uint32_t>(obj.number);
    const auto generation = static_cast<uint32_t>(obj.generation);
    const uint8_t ref[5] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(generation),
                            static_cast<uint8_t>(generation >> 8)};
    const bool aes = hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128;
    // For RC4 the salt piece stays in the list with length 0, so both ciphers share one call.
    const Bytes pieces[] = {{hdl->baseKey, static_cast<std::size_t>(hdl->key_length)},
                            {ref, sizeof ref},
                            {additionalBytesForAES, aes ? sizeof additionalBytesForAES : 0}};
    // `key` receives the whole digest, so it needs kMd5Size bytes even when fewer are used: a
    // 5-byte file key gives a length of 5 + 5 = 10, and a 16-byte one gives 21, cut to 16.
    if (!hash_pieces(kind, kHashMd5, pieces, std::size(pieces), key)) return false;
    const std::size_t n = static_cast<std::size_t>(hdl->key_length) + 5;
    *key_length = n < kMd5Size ? n : kMd5Size;
    return true;
}

// The back end's RC4 codes name the key length. An object key is the file key and 5 bytes, so
// a 40-bit file key gives 10 bytes and a 128-bit one the full digest, whatever the file's encrypt
// type was (RC4 40-bit files raised to revision 3 have 128-bit keys).
int32_t cipher_code(const FMTLIBPdfEncHdl* hdl, std::size_t key_length) {
    if (hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128) return kCipherAes128;
    return key_length == kMd5Size ? kCipherRc4_128 : kCipherRc4_80;
}

// Tells two mistakes apart in the log: a handle that was not set up, and one that was but has no
// cipher open. `function` is the caller's name for the message.
int check_open(int kind, const FMTLIBPdfEncHdl* hdl, const char* function) {
    if (hdl->state != FMTLIB_PDF_ENC_PREPARED) {
        ENC_ERR(kind, "%s: stat err\n", function);
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (hdl->cipher < 0) {
        ENC_ERR(kind, "%s: stat err(FmtLibPdfEncEncryptStart is not called)\n", function);
        return FMTLIB_PDF_ERR_STATUS;
    }
    return 0;
}

// Escapes `n` bytes behind `written` in the area; false when they do not fit.
bool put_escaped(int kind, const FMTLIBPdfBuffer& buf, uint32_t& written, const uint8_t* data,
                 int32_t n) {
    // The escape function is given only the room left behind `written`. Because `written` moves on
    // success alone, it always counts complete pieces, and that is the span fail_zeroed clears.
    const int e = FmtLibPdfUtilEscape(kind, buf.buf + written,
                                      static_cast<int32_t>(buf.size - written), data, n);
    if (e < 0) return false;
    written += static_cast<uint32_t>(e);
    return true;
}

// A failed call leaves no partial cipher text in the area.
int fail_zeroed(const FMTLIBPdfBuffer& buf, uint32_t written, int code) {
    std::memset(buf.buf, 0, written);
    return code;
}

// Puts the AES vector in front of the first output, where a PDF reader expects it. For stream data
// it relies on FmtLibPdfEncEncryptProceed having checked the room; for strings put_escaped checks,
// because escaping can make the vector longer.
int write_pending_iv(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer& buf,
                     uint32_t& written) {
    if (hdl->iv_pending == 0) return 0;
    if (hdl->data_type == kString) {
        if (!put_escaped(kind, buf, written, hdl->iv, static_cast<int32_t>(kIvSize))) {
            ENC_ERR(kind, "FmtLibPdfEncEncryptProceed: no empty buf\n");
            return fail_zeroed(buf, written, FMTLIB_PDF_ERR_SPACE);
        }
    } else {
        std::memcpy(buf.buf, hdl->iv, kIvSize);
        written = kIvSize;
    }
    // Clearing the flag keeps the next proceed call, and the end call, from writing the vector a
    // second time.
    std::memset(hdl->iv, 0, kIvSize);
    hdl->iv_pending = 0;
    return 0;
}

// Enciphers byte by byte, so that each result fits the small local buffer before it is escaped
// into the area. `n` may be 0 while a block cipher is still collecting a block. `written` starts
// behind the vector, if there was one, and the total is returned.
int proceed_string(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer& buf, const uint8_t* data,
                   int32_t length, uint32_t written) {
    uint8_t out[2 * kIvSize];
    for (int32_t i = 0; i < length; ++i) {
        const int32_t n = SecFmtProceedEncryption(hdl->cipher, data + i, 1, out);
        if (n < 0 || n > static_cast<int32_t>(sizeof out)) {
            ENC_ERR(kind, "FmtLibPdfEncEncryptProceed: SecFmtProceedEncryption err(%d)\n", n);
            return fail_zeroed(buf, written, FMTLIB_PDF_ERR_SECLIB);
        }
        if (!put_escaped(kind, buf, written, out, n)) {
            ENC_ERR(kind, "FmtLibPdfEncEncryptProceed: no empty buf\n");
            // By now the cipher has taken in some of the data, so the same call cannot simply be
            // repeated with a larger area; the object has to be started again.
            return fail_zeroed(buf, written, FMTLIB_PDF_ERR_SPACE);
        }
    }
    return static_cast<int>(written);
}

// The arguments and the handle's state for opening a cipher; 0 or an error number.
int check_start(int kind, const FMTLIBPdfEncHdl* hdl, const FMTLIBPdfObjRef* obj,
                uint32_t data_type) {
    // The pointers come first because each later check reads through them. The function changes
    // nothing, so a refused start leaves the handle as it was.
    if (hdl == nullptr || obj == nullptr) {
        ENC_ERR(kind, hdl == nullptr ? "FmtLibPdfEncEncryptStart: arg err hdl\n"
                                     : "FmtLibPdfEncEncryptStart: arg err obj\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (data_type < 1 || data_type > 3) {
        ENC_ERR(kind, "chkDataType type=%d\n", static_cast<int>(data_type));
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: unknown data type(%d)\n",
                static_cast<int>(data_type));
        return FMTLIB_PDF_ERR_DATA;
    }
    if (obj->number < 0 || obj->generation < 0) {
        ENC_ERR(kind,
                obj->number < 0 ? "chkObjNum obj->number=%d\n" : "chkObjNum obj->generation=%d\n",
                obj->number < 0 ? obj->number : obj->generation);
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: objNum(objno=%d, genno=%d) err\n", obj->number,
                obj->generation);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_ENC_PREPARED) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (hdl->encrypt_type < FMTLIB_PDF_ENC_RC4_40 || hdl->encrypt_type > FMTLIB_PDF_ENC_AES_128) {
        ENC_ERR(kind, "getSecEncAlg err encrypt=%d\n", static_cast<int>(hdl->encrypt_type));
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: unknown encrypt type(%d)\n",
                static_cast<int>(hdl->encrypt_type));
        return FMTLIB_PDF_ERR_ENC_TYPE;
    }
    if (hdl->key_length == 0) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: stat err(base key is not set)\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // A handle holds one cipher at a time. Opening another would overwrite the number of the
    // first, which could then no longer be ended.
    if (hdl->cipher >= 0) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: stat err(stream is used)\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    return 0;
}

}  // namespace

extern "C" {

int FmtLibPdfEncEncryptStart(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfObjRef* obj,
                             uint32_t data_type) {
    const int r = check_start(kind, hdl, obj, data_type);
    if (r != 0) return r;
    uint8_t key[kMd5Size];
    std::size_t key_length = 0;
    if (!set_enc_key(kind, hdl, *obj, key, &key_length)) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: setEncKey err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const bool aes = hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128;
    // AES gets a new random vector for each start, so enciphering the same object twice gives
    // different bytes.
    if (aes && FmtLibRandomBytes(hdl->iv, kIvSize) != 0) return FMTLIB_PDF_ERR_SECLIB;
    const int32_t cipher = SecFmtStartEncryption(cipher_code(hdl, key_length), key, hdl->iv);
    // The object key is needed only to open the cipher and is wiped before the result is looked
    // at, so both outcomes are covered.
    std::memset(key, 0, sizeof key);
    if (cipher < 0) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptStart: SecFmtStartEncryption err(%d)\n", cipher);
        std::memset(hdl->iv, 0, kIvSize);
        return FMTLIB_PDF_ERR_SECLIB;
    }
    // The vector is not written here, as there is no output area; the flag leaves that to the
    // first proceed call with data, or to the end call.
    hdl->iv_pending = aes ? 1 : 0;
    hdl->cipher = cipher;
    hdl->data_type = data_type;
    return 0;
}

// Returns the number of bytes put in the area, which can be 0 when a block cipher holds the data
// back, or a negative error.
int FmtLibPdfEncEncryptProceed(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf,
                               const uint8_t* data, int32_t length) {
    if (hdl == nullptr || buf == nullptr || buf->buf == nullptr ||
        (data == nullptr && length != 0) || length < 0) {
        ENC_ERR(kind, hdl == nullptr        ? "FmtLibPdfEncEncryptProceed: arg err hdl\n"
                      : buf == nullptr      ? "FmtLibPdfEncEncryptProceed: arg err buf\n"
                      : buf->buf == nullptr ? "FmtLibPdfEncEncryptProceed: arg err buf->pBuf\n"
                                            : "FmtLibPdfEncEncryptProceed: arg err inbuf\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    int r = check_open(kind, hdl, "FmtLibPdfEncEncryptProceed");
    if (r != 0) return r;
    // Empty input returns before the vector is written, which therefore stays pending.
    if (length == 0) return 0;
    // A block cipher may release up to one held block more than it is given.
    const bool aes = hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128;
    // For 100 bytes RC4 needs an area of 100 and AES one of 116, or 132 while the vector is
    // pending. The sum is made in 64 bits so that a large length cannot wrap.
    const uint64_t need = static_cast<uint64_t>(length) + (aes ? kIvSize : 0);
    if (need > buf->size) {
        ENC_ERR(kind,
                "FmtLibPdfEncEncryptProceed: not enough outbufsize(insize=%d, outbufsize=%d)\n",
                length, static_cast<int>(buf->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    // Both size checks come before the vector is written or the cipher is fed, so a call refused
    // here can be repeated with a larger area. For strings they are only a lower bound, since
    // escaping may add bytes.
    if (hdl->iv_pending != 0 && need + kIvSize > buf->size) {
        ENC_ERR(kind,
                "FmtLibPdfEncEncryptProceed: not enough outbufsize(AES Init Vctr) (insize=%d, "
                "outbufsize=%d)\n",
                length, static_cast<int>(buf->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    uint32_t written = 0;
    r = write_pending_iv(kind, hdl, *buf, written);
    if (r != 0) return r;
    if (hdl->data_type == kString) return proceed_string(kind, hdl, *buf, data, length, written);
    const int32_t n = SecFmtProceedEncryption(hdl->cipher, data, length, buf->buf + written);
    // `n` counts only the cipher's output, so the vector already written has to be added before
    // comparing with the area.
    if (n < 0 || static_cast<uint64_t>(n) + written > buf->size) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptProceed: proceedEncryption err(%d)\n", n);
        return fail_zeroed(*buf, written, FMTLIB_PDF_ERR_SECLIB);
    }
    return static_cast<int>(written + static_cast<uint32_t>(n));
}

// Closes the cipher and writes what is still held back. An AES stream that got no data gives the
// 16-byte vector and a padding block of 16, 32 bytes in all, which is just what final_bytes can
// hold.
int FmtLibPdfEncEncryptEnd(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf) {
    if (hdl == nullptr || buf == nullptr || buf->buf == nullptr) {
        ENC_ERR(kind, hdl == nullptr ? "FmtLibPdfEncEncryptEnd: arg err hdl\n"
                                     : "FmtLibPdfEncEncryptEnd: arg err buf\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_ENC_PREPARED || hdl->cipher < 0) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptEnd: stat err(stream is NOT open)\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // An AES string or stream that got no data still carries its vector before the padding.
    uint8_t final_bytes[2 * kIvSize];
    uint32_t n = 0;
    if (hdl->iv_pending != 0) {
        std::memcpy(final_bytes, hdl->iv, kIvSize);
        n = kIvSize;
    }
    const int32_t last = SecFmtEndEncryption(hdl->cipher, final_bytes + n);
    // Kept in a local because data_type is reset before the output is written.
    const bool string = hdl->data_type == kString;
    // The handle is reset before any check on the result, so a new object can be started even
    // after an error. It also means that the call cannot be repeated: if the area proves too
    // small, the final bytes are lost and the object must be enciphered again.
    hdl->cipher = -1;
    hdl->iv_pending = 0;
    hdl->data_type = 0;
    std::memset(hdl->iv, 0, kIvSize);
    if (last < 0 || last > static_cast<int32_t>(kIvSize)) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptEnd: endEncryption err\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    n += static_cast<uint32_t>(last);
    // Compares the unescaped size. It settles the matter for stream data, while a string can still
    // fail below once escaping has made it longer.
    if (n > buf->size) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptEnd: not enough buf(in=%d, out=%d)\n",
                static_cast<int>(n), static_cast<int>(buf->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    if (!string) {
        std::memcpy(buf->buf, final_bytes, n);
        return static_cast<int>(n);
    }
    uint32_t written = 0;
    if (!put_escaped(kind, *buf, written, final_bytes, static_cast<int32_t>(n))) {
        ENC_ERR(kind, "FmtLibPdfEncEncryptEnd: no empty buf\n");
        return fail_zeroed(*buf, written, FMTLIB_PDF_ERR_SPACE);
    }
    return static_cast<int>(written);
}

}  // extern "C"
