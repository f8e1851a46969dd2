// The public-key handler: the enveloped seed in the recipients list, the file key from it.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace fmtlib_pdf_enc {

namespace {

// The enveloped message is this seed followed by 4 permission bytes, 24 bytes in all.
constexpr std::size_t kSeedSize = 20;
constexpr std::size_t kReadPiece = 512;

// The text goes to the disk stream, not to encDicData, yet dic_length still counts it. The count
// moves only after a successful write, so it matches what was accepted.
int put(int kind, FMTLIBPdfEncHdl* hdl, const char* text) {
    const auto n = static_cast<int32_t>(std::strlen(text));
    const int r = FmtLibPdfDiskWrite(kind, hdl->disk, text, n);
    if (r != 0) return r;
    hdl->dic_length += static_cast<uint32_t>(n);
    return 0;
}

// The filter is chosen before the first write, so a refused type leaves the stream untouched. The
// text ends inside open brackets: both crypt filter dictionaries and the recipients array are
// closed by kTail in write_dic_pki.
int put_head(int kind, FMTLIBPdfEncHdl* hdl) {
    const char* filter =
        hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128   ? "/CF<</DefaultCryptFilter<</CFM /AESV2\n"
        : hdl->encrypt_type == FMTLIB_PDF_ENC_RC4_128 ? "/CF<</DefaultCryptFilter<</CFM /V2\n"
                                                      : nullptr;
    if (filter == nullptr) {
        ENC_ERR(kind, "unknown encrypt type=%d\n", static_cast<int>(hdl->encrypt_type));
        return FMTLIB_PDF_ERR_ENC_TYPE;
    }
    char line[96];
    std::snprintf(line, sizeof line, "/Filter /Adobe.PubSec\n/SubFilter /adbe.pkcs7.s5\n/V %d\n",
                  hdl->V);
    int r = put(kind, hdl, line);
    if (r == 0) r = put(kind, hdl, "/Length 128\n");
    if (r == 0) r = put(kind, hdl, filter);
    if (r == 0) r = put(kind, hdl, "/Recipients [\n");
    return r;
}

// The seed with every permission, enveloped for the recipients into the file at the path.
int envelope_seed(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec, void* context,
                  const uint8_t* seed) {
    uint8_t message[kSeedSize + 4];
    std::memcpy(message, seed, kSeedSize);
    std::memset(message + kSeedSize, 0xFF, 4);
    int64_t values[FMTLIB_PDF_ENC_MAX_RECIPIENTS] = {};
    // recipient_num must already be checked against the size of values, and each cert must be
    // non-null. A certificate without a value is passed as 0.
    for (int32_t i = 0; i < sec->recipient_num; ++i) {
        const uint32_t* v = sec->recipients[i].cert->value;
        values[i] = v != nullptr ? *v : 0;
    }
    const SecFmtCert_t request{1, sec->recipient_num, nullptr, values, context};
    const SecFmtData_t data{message, sizeof message};
    // The envelope goes to the file at diskpath, from where escape_write reads it back in pieces,
    // so its size need not be known here.
    if (SecFmtGetPKCS7EnvelopedData_MemToFile(&request, kEnvelopedData, &data, hdl->diskpath) < 0) {
        ENC_ERR(kind, "secLib err (SecFmtGetPKCS7EnvelopedData_MemToFile)\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    return 0;
}

// Each byte of the enveloped data is digested and written escaped; the file then goes.
int escape_write(int kind, FMTLIBPdfEncHdl* hdl, int32_t digest) {
    FILE* in = std::fopen(hdl->diskpath, "rb");
    if (in == nullptr) {
        ENC_ERR(kind, "escapeWrite: fopen err\n");
        return FMTLIB_PDF_ERR_STREAM;
    }
    uint8_t piece[kReadPiece];
    // Sized for a piece in which every byte takes an escape character, and one byte more: 1025 for
    // 512.
    uint8_t escaped[2 * kReadPiece + 1];
    int r = 0;
    std::size_t n = 0;
    while (r == 0 && (n = std::fread(piece, 1, sizeof piece, in)) > 0) {
        // The digest takes the raw bytes, not the escaped ones, because a reader hashes the string
        // after unescaping it.
        if (SecFmtProceedHash(digest, piece, static_cast<int64_t>(n)) < 0) {
            ENC_ERR(kind, "secLib err (proceedHash)\n");
            r = FMTLIB_PDF_ERR_SECLIB;
            break;
        }
        const int e =
            FmtLibPdfUtilEscape(kind, escaped, sizeof escaped, piece, static_cast<int32_t>(n));
        r = e < 0 ? FMTLIB_PDF_ERR_SPACE : FmtLibPdfDiskWrite(kind, hdl->disk, escaped, e);
        if (r != 0) ENC_ERR(kind, "escapeWrite: FmtLibPdfDiskWrite err\n");
        // Counts the escaped length, which is what the dictionary holds; n would be too small once
        // a byte was escaped.
        if (r == 0) hdl->dic_length += static_cast<uint32_t>(e);
    }
    // fread returns 0 both at the end and on an error, so without this test a cut-off envelope
    // would pass as complete.
    if (r == 0 && std::ferror(in)) r = FMTLIB_PDF_ERR_STREAM;
    if (std::fclose(in) != 0 && r == 0) {
        ENC_ERR(kind, "escapeWrite: fclose err\n");
        r = FMTLIB_PDF_ERR_STREAM;
    }
    // Runs after a failed read or write too, so the envelope file does not stay behind. The r == 0
    // test keeps the first error as the result.
    if (std::remove(hdl->diskpath) != 0 && r == 0) {
        ENC_ERR(kind, "escapeWrite: remove err\n");
        r = FMTLIB_PDF_ERR_STREAM;
    }
    return r;
}

// The digest must see the seed first and the envelope second, the order in which a reader
// recomputes the key. The opening bracket written here is closed by the first piece of kTail.
int put_recipients(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec, void* context,
                   int32_t digest) {
    // The seed becomes the file key: it comes from the system's random source.
    uint8_t seed[kSeedSize];
    if (FmtLibRandomBytes(seed, sizeof seed) != 0) return FMTLIB_PDF_ERR_SECLIB;
    if (SecFmtProceedHash(digest, seed, sizeof seed) < 0) {
        ENC_ERR(kind, "secLib err (proceedHash)\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    int r = put(kind, hdl, "(");
    if (r == 0) r = envelope_seed(kind, hdl, sec, context, seed);
    if (r == 0) r = escape_write(kind, hdl, digest);
    std::memset(seed, 0, sizeof seed);
    return r;
}

}  // namespace

// Writes the dictionary and derives the file key from the same data: SHA-1 over the seed and the
// envelope. It needs a disk path, since the envelope passes through a file.
int write_dic_pki(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec, void* context) {
    if (hdl->diskpath[0] == '\0') return FMTLIB_PDF_ERR_NO_HDD;
    int r = put_head(kind, hdl);
    if (r != 0) return r;
    const int32_t digest = SecFmtStartHash(kHashSha1);
    if (digest < 0) {
        ENC_ERR(kind, "secLib err (startHash)\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    r = put_recipients(kind, hdl, sec, context, digest);
    uint8_t key[kSha1Size];
    // The digest is ended even when put_recipients failed, so that a started hash is not left
    // open; the earlier error is still the one returned.
    const bool ended = SecFmtEndHash(digest, key) >= 0;
    if (r != 0) return r;
    if (!ended) {
        ENC_ERR(kind, "secLib err (endHash)\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    // The file key is the first 16 of the 20 SHA-1 bytes.
    std::memcpy(hdl->baseKey, key, kMd5Size);
    std::memset(key, 0, sizeof key);
    // Closes, in order, the string, the recipients array, and the two crypt filter dictionaries,
    // then names the filter for strings and streams.
    static const char* const kTail[] = {")\n", "]\n", ">>\n>>\n", "/StrF /DefaultCryptFilter\n",
                                        "/StmF /DefaultCryptFilter\n"};
    for (const char* piece : kTail) {
        r = put(kind, hdl, piece);
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace fmtlib_pdf_enc
