/*
 * Takes a PDF encryption handle from creation to release: settings are checked, revision and key
 * length chosen, and the encryption dictionary text is made and handed out in parts. The handle's
 * state field enforces the order: FmtLibPdfEncCreate gives CREATED, FmtLibPdfEncDiskInit READY,
 * FmtLibPdfEncInitInfo PREPARED, and only then does FmtLibPdfEncReadDic give text. clear_handle is
 * the way back to READY, used for cancelling and before a new set-up. Password dictionaries are
 * read from memory in the handle, public-key ones from its disk store. hash_pieces and rc4_pass
 * wrap the back end's start, proceed and end calls.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"

#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_random.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace fmtlib_pdf_enc {

// Feeds the pieces into one hash in array order, so the digest is that of their concatenation. A
// piece of length 0 adds nothing but is still passed to the back end. `digest` needs room for the
// full result of the algorithm that `code` selects.
bool hash_pieces(int kind, int32_t code, const Bytes* pieces, std::size_t count, uint8_t* digest) {
    const int32_t h = SecFmtStartHash(code);
    if (h < 0) {
        ENC_ERR(kind, "secLib err (startHash)\n");
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i) {
        // The first failing piece stops the loop through `ok`, which also carries the failure past
        // the end call to the return value.
        ok = SecFmtProceedHash(h, pieces[i].data, static_cast<int64_t>(pieces[i].length)) >= 0;
    }
    if (!ok) ENC_ERR(kind, "secLib err (proceedHash)\n");
    // The context is ended whatever happened; the digest counts only after a clean run.
    if (SecFmtEndHash(h, digest) < 0) {
        // Logged only if the pieces went in cleanly, so a single failure does not produce two
        // messages.
        if (ok) ENC_ERR(kind, "secLib err (endHash)\n");
        return false;
    }
    return ok;
}

// One complete RC4 operation, from start to end, without a vector. RC4 output is as long as its
// input, so success means that the proceed call gave exactly `length` bytes and the end call had
// none left; `out` therefore needs `length` bytes.
bool rc4_pass(int32_t code, const uint8_t* key, const uint8_t* in, std::size_t length,
              uint8_t* out) {
    const int32_t c = SecFmtStartEncryption(code, key, nullptr);
    if (c < 0) return false;
    const int32_t n = SecFmtProceedEncryption(c, in, static_cast<int64_t>(length), out);
    uint8_t rest[kIvSize];
    // The end call comes before the result is judged, so that a failed proceed call does not leave
    // the cipher open.
    const int32_t end = SecFmtEndEncryption(c, rest);
    return n == static_cast<int32_t>(length) && end == 0;
}

// Reads 32 entries, so the caller must supply the whole array. The entries are unsigned, which
// leaves 0 and 1 as the only values that pass.
int check_parray(int kind, const uint8_t* parray) {
    for (int i = 0; i < FMTLIB_PDF_ENC_PARRAY_SIZE; ++i) {
        if (parray[i] > 1) {
            ENC_ERR(kind, "chkParray i=%d parry=%d\n", i, parray[i]);
            ENC_ERR(kind, "unknown value found in parray\n");
            return FMTLIB_PDF_ERR_PARRAY;
        }
    }
    return 0;
}

// Brings a handle back to READY from a finished, failed or running set-up. It carries on after an
// error, so that the key is wiped and the disk store deleted even when the cipher would not close.
// diskpath is kept, which lets a new FmtLibPdfEncInitInfo follow without another
// FmtLibPdfEncDiskInit.
int clear_handle(int kind, FMTLIBPdfEncHdl* hdl) {
    int result = 0;
    // Any number from 0 up is an open cipher. Its last bytes go to a local buffer and are dropped,
    // because the object being enciphered is abandoned.
    if (hdl->cipher >= 0) {
        uint8_t rest[2 * kIvSize];
        if (SecFmtEndEncryption(hdl->cipher, rest) < 0) {
            ENC_ERR(kind, "SecFmtEndEncryption err\n");
            result = FMTLIB_PDF_ERR_SECLIB;
        }
    }
    hdl->cipher = -1;
    hdl->V = hdl->R = 0;
    hdl->key_length = 0;
    hdl->dic_length = hdl->dic_position = 0;
    hdl->security_type = hdl->encrypt_type = 0;
    hdl->iv_pending = 0;
    hdl->data_type = 0;
    std::memset(hdl->encDicData, 0, FMTLIB_PDF_ENC_DIC_SIZE);
    std::memset(hdl->baseKey, 0, kMd5Size);
    std::memset(hdl->iv, 0, kIvSize);
    const int r = FmtLibPdfDiskDelete(kind, hdl->disk);
    if (r != 0) {
        ENC_ERR(kind, "FmtLibPdfDiskDelete err\n");
        // The first error is the one returned: a disk error does not replace an earlier one from
        // the back end.
        if (result == 0) result = r;
    }
    hdl->state = FMTLIB_PDF_ENC_READY;
    return result;
}

}  // namespace fmtlib_pdf_enc

namespace {

using namespace fmtlib_pdf_enc;

// Also used on a half-built handle, whose later buffers may still be null. The disk parameter
// block is not released here, so it has to be ended first, and the handle goes last because the
// buffers are reached through it.
void free_handle(FMTLIBPdfEncHdl* h, FMTLIBPdfAllocator* allocator) {
    fmtlib_pdf_free(allocator, h->iv);
    fmtlib_pdf_free(allocator, h->encDicData);
    fmtlib_pdf_free(allocator, h->baseKey);
    fmtlib_pdf_free(allocator, h->diskpath);
    fmtlib_pdf_free(allocator, h);
}

// "<dir>[/]<instance in hex>.tmp", the public-key handler's enveloped-data file.
int set_path(int kind, FMTLIBPdfEncHdl* hdl, int instance, const char* dir) {
    // `dir` must not be empty, since its last character is read below; FmtLibPdfEncDiskInit calls
    // this only when there is one.
    const std::size_t dir_length = std::strlen(dir);
    if (dir_length >= FMTLIB_PDF_ENC_PATH_SIZE - 1) {
        ENC_ERR(kind, "setPath: pathlen = %d err\n", static_cast<int>(dir_length));
        return FMTLIB_PDF_ERR_DATA;
    }
    // With instance 26, both "/tmp" and "/tmp/" give "/tmp/1a.tmp".
    const char* slash = dir[dir_length - 1] == '/' ? "" : "/";
    const int n = std::snprintf(hdl->diskpath, FMTLIB_PDF_ENC_PATH_SIZE, "%s%s%x.tmp", dir, slash,
                                static_cast<unsigned>(instance));
    // snprintf returns the length the whole text would have had, so a value of 2048 or more means
    // the path was cut. For instance 26 and no final slash, a directory of 2040 characters gives
    // 2040 + 1 + 6 = 2047 and fits with its terminator; one of 2041 is refused. The cut path is
    // wiped so that it cannot be taken for a real one.
    if (n < 0 || n >= FMTLIB_PDF_ENC_PATH_SIZE) {
        ENC_ERR(kind, "setPath: tmp = %d tmpstr = %d err\n", n, FMTLIB_PDF_ENC_PATH_SIZE);
        std::memset(hdl->diskpath, 0, FMTLIB_PDF_ENC_PATH_SIZE);
        return FMTLIB_PDF_ERR_DATA;
    }
    return 0;
}

// At least one non-empty password is needed, and if both are given they must differ. Null and ""
// count alike as not set.
int check_password_handler(int kind, const FMTLIBPdfSecParam* sec) {
    const bool user = sec->passwd_user != nullptr && sec->passwd_user[0] != '\0';
    const bool owner = sec->passwd_owner != nullptr && sec->passwd_owner[0] != '\0';
    if (!user && !owner) {
        ENC_ERR(kind, "user password & owner password are not set\n");
        return FMTLIB_PDF_ERR_PASSWD;
    }
    // An owner password needs the permission array. With a user password alone the array may be
    // absent, but one that is given is still checked below.
    if (owner && sec->parray == nullptr) {
        ENC_ERR(kind, "invalid p\n");
        return FMTLIB_PDF_ERR_PARRAY;
    }
    if (user && owner && std::strcmp(sec->passwd_user, sec->passwd_owner) == 0) {
        ENC_ERR(kind, "user password and owner password are the same\n");
        return FMTLIB_PDF_ERR_PASSWD;
    }
    if (sec->parray != nullptr) {
        const int r = check_parray(kind, sec->parray);
        if (r != 0) return r;
    }
    // Only the index of a bad character is reported: a password never reaches a log.
    const auto printable = [kind](const char* pw) {
        // Looks at no more than the first 32 characters, the length to which the standard handler
        // pads or cuts a password. Characters 32 to 126 pass, so a tab (9) or the first byte of a
        // UTF-8 accented letter (195 or so) is refused.
        for (int i = 0; i < 32 && pw[i] != '\0'; ++i) {
            const auto c = static_cast<unsigned char>(pw[i]);
            if (c < 32 || c > 126) {
                ENC_ERR(kind, "chkPasswd: i = %d err\n", i);
                return false;
            }
        }
        return true;
    };
    if (user && !printable(sec->passwd_user)) {
        ENC_ERR(kind, "invalid passwd_user string\n");
        return FMTLIB_PDF_ERR_PASSWD_USER;
    }
    if (owner && !printable(sec->passwd_owner)) {
        ENC_ERR(kind, "invalid passwd_owner string\n");
        return FMTLIB_PDF_ERR_PASSWD_OWNER;
    }
    return 0;
}

// Accepts 0 to 100 recipients, but the list pointer must be set even for 0. Each recipient needs a
// certificate and a permission array of its own; the array in the parameter block itself is not
// looked at.
int check_pki_handler(int kind, const FMTLIBPdfSecParam* sec) {
    if (sec->recipient_num < 0 || sec->recipient_num > FMTLIB_PDF_ENC_MAX_RECIPIENTS) {
        ENC_ERR(kind, "recipient_num=%d too big\n", sec->recipient_num);
        return FMTLIB_PDF_ERR_RECIPIENTS;
    }
    if (sec->recipients == nullptr) {
        ENC_ERR(kind, "invalid pki info\n");
        return FMTLIB_PDF_ERR_CERT;
    }
    for (int32_t i = 0; i < sec->recipient_num; ++i) {
        if (sec->recipients[i].cert == nullptr) {
            ENC_ERR(kind, "invalid cert info\n");
            return FMTLIB_PDF_ERR_CERT;
        }
        if (sec->recipients[i].parray == nullptr) {
            ENC_ERR(kind, "invalid p\n");
            return FMTLIB_PDF_ERR_PARRAY;
        }
        const int r = check_parray(kind, sec->recipients[i].parray);
        if (r != 0) return r;
    }
    return 0;
}

// Only reads the parameters, so FmtLibPdfEncInitInfo can call it before it touches the handle. The
// two type fields are checked first because the security type decides which handler's fields are
// examined.
int check_settings(int kind, const FMTLIBPdfSecParam* sec) {
    if (sec->encrypt == FMTLIB_PDF_SEC_NONE) {
        ENC_ERR(kind, "security type=FMTL_PDF_SEQURITY_NONE");
        return FMTLIB_PDF_ERR_SEC_TYPE;
    }
    if (sec->encrypt != FMTLIB_PDF_SEC_PASSWORD && sec->encrypt != FMTLIB_PDF_SEC_PUBLIC_KEY) {
        ENC_ERR(kind, "unknown security type=%d\n", static_cast<int>(sec->encrypt));
        return FMTLIB_PDF_ERR_SEC_TYPE;
    }
    if (sec->type < FMTLIB_PDF_ENC_RC4_40 || sec->type > FMTLIB_PDF_ENC_AES_128) {
        ENC_ERR(kind, "unknown encrypt type=%d\n", static_cast<int>(sec->type));
        return FMTLIB_PDF_ERR_ENC_TYPE;
    }
    return sec->encrypt == FMTLIB_PDF_SEC_PASSWORD ? check_password_handler(kind, sec)
                                                   : check_pki_handler(kind, sec);
}

// R, V and the key length from the PDF version.
int set_revision(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfVersion& version) {
    // Versions 1.3 and 1.4 are open to the password handler only; 1.5 and 1.6 serve both handlers.
    // security_type must therefore be in the handle before this is called.
    const bool password = hdl->security_type == FMTLIB_PDF_SEC_PASSWORD;
    if (version.major != 1) {
        ENC_ERR(kind, "setHdl err version->major=%d\n", version.major);
    } else if (password && version.minor == 3) {
        // key_length is in bytes: 5 is a 40-bit key, and the 16 used below is a 128-bit one.
        hdl->R = 2, hdl->V = 1, hdl->key_length = 5;
        return 0;
    } else if (password && version.minor == 4) {
        hdl->R = 3, hdl->V = 2, hdl->key_length = 16;
        return 0;
    } else if (version.minor == 5 || version.minor == 6) {
        hdl->R = 4, hdl->V = 4, hdl->key_length = 16;
        return 0;
    }
    // Every refused version ends up here, for example 1.7, 2.0, or 1.4 with the public-key
    // handler; R, V and key_length then keep the zeros from clear_handle.
    ENC_ERR(kind, "FmtLibPdfEncInitInfo: set hdl err\n");
    ENC_ERR(kind, "unknown PDF version(%d.%d)\n", version.major, version.minor);
    return FMTLIB_PDF_ERR_VERSION;
}

}  // namespace

extern "C" {

// `*hdl` is written only on success, so after an error the caller has nothing to destroy.
int FmtLibPdfEncCreate(int kind, FMTLIBPdfEncHdl** hdl, FMTLIBPdfAllocator* allocator) {
    if (hdl == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncCreate: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    auto* h = static_cast<FMTLIBPdfEncHdl*>(fmtlib_pdf_calloc(allocator, sizeof(FMTLIBPdfEncHdl)));
    if (h == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncCreate: alloc FMTLIBPdfEncHdl err\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    h->iv = static_cast<uint8_t*>(fmtlib_pdf_calloc(allocator, kIvSize));
    h->encDicData = static_cast<uint8_t*>(fmtlib_pdf_calloc(allocator, FMTLIB_PDF_ENC_DIC_SIZE));
    h->baseKey = static_cast<uint8_t*>(fmtlib_pdf_calloc(allocator, kMd5Size));
    h->diskpath = static_cast<char*>(fmtlib_pdf_calloc(allocator, FMTLIB_PDF_ENC_PATH_SIZE));
    // The four allocations are judged together: zeroed memory leaves a failed member null, and the
    // first null one gives the name for the log.
    const char* failed = h->iv == nullptr           ? "AES Init Vector Buf"
                         : h->encDicData == nullptr ? "encDicData"
                         : h->baseKey == nullptr    ? "baseKey"
                         : h->diskpath == nullptr   ? "diskpath buf"
                                                    : nullptr;
    if (failed != nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncCreate: alloc %s err\n", failed);
        free_handle(h, allocator);
        return FMTLIB_PDF_ERR_MEMORY;
    }
    const int r = FmtLibPdfDiskInit(kind, &h->disk, allocator);
    if (r != 0) {
        free_handle(h, allocator);
        return r;
    }
    h->state = FMTLIB_PDF_ENC_CREATED;
    // The zeroed handle would hold cipher 0, which counts as open, so it has to be set to -1.
    h->cipher = -1;
    *hdl = h;
    return 0;
}

// Allowed once, on a CREATED handle. Any failure leaves the state at CREATED, so the call can be
// repeated, for instance with another directory.
int FmtLibPdfEncDiskInit(int kind, FMTLIBPdfEncHdl* hdl, int instance, const char* dir) {
    if (hdl == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncDiskInit: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_ENC_CREATED) {
        ENC_ERR(kind, "FmtLibPdfEncDiskInit: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    int r = FmtLibPdfDiskSetParam(kind, hdl->disk, instance, dir, "encryptor");
    if (r != 0) {
        ENC_ERR(kind, "FmtLibPdfEncDiskInit: FmtLibPdfDiskInit err(%d)\n", r);
        return r;
    }
    // The store is deleted as soon as its parameters are known, so that the first set-up does not
    // start on top of existing data.
    r = FmtLibPdfDiskDelete(kind, hdl->disk);
    if (r != 0) {
        ENC_ERR(kind, "FmtLibPdfEncDiskInit: FmtLibPdfDiskDelete err(%d)\n", r);
        return r;
    }
    std::memset(hdl->diskpath, 0, FMTLIB_PDF_ENC_PATH_SIZE);
    // Without a directory diskpath stays an empty string, and the handle still becomes READY.
    if (dir != nullptr && dir[0] != '\0') {
        r = set_path(kind, hdl, instance, dir);
        if (r != 0) {
            ENC_ERR(kind, "setPath error\n");
            return r;
        }
    }
    hdl->state = FMTLIB_PDF_ENC_READY;
    return 0;
}

// A disk error is logged but not returned: the handle is freed in either case, so the caller must
// not use it again.
int FmtLibPdfEncDestroy(int kind, FMTLIBPdfEncHdl* hdl, FMTLIBPdfAllocator* allocator) {
    if (hdl == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncDestroy: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const int r = FmtLibPdfDiskEnd(kind, hdl->disk, allocator);
    if (r != 0) ENC_ERR(kind, "FmtLibPdfEncDiskInit: FmtLibPdfDiskEnd err(%d)", r);
    free_handle(hdl, allocator);
    return 0;
}

int FmtLibPdfEncCancel(int kind, FMTLIBPdfEncHdl* hdl) {
    if (hdl == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncCancel: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // A handle that is only CREATED is refused, because its disk store has no parameters yet and
    // clear_handle would delete from it.
    if (hdl->state != FMTLIB_PDF_ENC_READY && hdl->state != FMTLIB_PDF_ENC_PREPARED) {
        ENC_ERR(kind, "FmtLibPdfEncCancel: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    const int r = clear_handle(kind, hdl);
    if (r != 0) ENC_ERR(kind, "FmtLibPdfEncCancel: clear hdl err(%d)", r);
    return r;
}

// Needs no handle. `identifier` must have room for the 16 bytes of an MD5 digest and is to be used
// only when 0 is returned.
int FmtLibPdfEncSetFileId(int kind, uint8_t* identifier) {
    if (identifier == nullptr) {
        ENC_ERR(kind, "FmtLibPdfEncSetFileId: arg err\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Ten 32-bit values, as the identifier has always been made, but from the system's random
    // source: the C library's unseeded generator gives every process the same identifier.
    uint8_t seed[40];
    if (FmtLibRandomBytes(seed, sizeof seed) != 0) {
        ENC_ERR(kind, "FmtLibPdfEncSetFileID: random source err\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    const int32_t h = SecFmtStartHash(kHashMd5);
    if (h < 0) {
        ENC_ERR(kind, "FmtLibPdfEncSetFileID: secLib err (startHash)\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    // Like hash_pieces, this ends the context even when feeding it failed, and reports just the
    // first failure.
    const bool fed = SecFmtProceedHash(h, seed, sizeof seed) >= 0;
    if (!fed) ENC_ERR(kind, "FmtLibPdfEncSetFileID: secLib err (proceedHash)\n");
    const bool ended = SecFmtEndHash(h, identifier) >= 0;
    if (fed && !ended) ENC_ERR(kind, "FmtLibPdfEncSetFileID: secLib err (endHash)\n");
    return fed && ended ? 0 : FMTLIB_PDF_ERR_SECLIB;
}

int FmtLibPdfEncInitInfo(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec_param,
                         const FMTLIBPdfVersion* version, const uint8_t* identifier,
                         void* context) {
    if (hdl == nullptr || sec_param == nullptr || version == nullptr) {
        ENC_ERR(kind, hdl == nullptr         ? "FmtLibPdfEncInitInfo: arg err hdl\n"
                      : sec_param == nullptr ? "FmtLibPdfEncInitInfo: arg err sec_param\n"
                                             : "FmtLibPdfEncInitInfo: arg err version\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->state != FMTLIB_PDF_ENC_READY && hdl->state != FMTLIB_PDF_ENC_PREPARED) {
        ENC_ERR(kind, "FmtLibPdfEncInitInfo: stat err\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // The settings are checked before anything is cleared, so refused settings leave an already
    // PREPARED handle and its dictionary usable.
    int r = check_settings(kind, sec_param);
    if (r != 0) {
        ENC_ERR(kind, "FmtLibPdfEncInitInfo: check param err(%d)\n", r);
        return r;
    }
    // From here on the old set-up is gone. clear_handle has put the state at READY, and each error
    // return below leaves it there, so reading and enciphering are refused until a later call
    // succeeds.
    r = clear_handle(kind, hdl);
    if (r != 0) {
        ENC_ERR(kind, "FmtLibPdfEncInitInfo: clear hdl err(%d)\n", r);
        return r;
    }
    hdl->security_type = sec_param->encrypt;
    hdl->encrypt_type = sec_param->type;
    r = set_revision(kind, hdl, *version);
    if (r != 0) return r;
    if (hdl->security_type == FMTLIB_PDF_SEC_PASSWORD) {
        r = write_dic_password(kind, hdl, sec_param, identifier);
        if (r != 0) {
            ENC_ERR(kind, "FmtLibPdfEncInitInfo: write dic(Password) err(%d)\n", r);
            return r;
        }
    } else {
        r = write_dic_pki(kind, hdl, sec_param, context);
        if (r != 0) {
            ENC_ERR(kind, "FmtLibPdfEncInitInfo: write dic(PKI) err(%d)\n", r);
            // Of the public-key errors only the encrypt type one keeps its number; the others
            // reach the caller as a data error, with the real number in the log.
            return r == FMTLIB_PDF_ERR_ENC_TYPE ? r : FMTLIB_PDF_ERR_DATA;
        }
    }
    // Set last, since this state is what lets FmtLibPdfEncReadDic and the encipherment calls
    // through.
    hdl->state = FMTLIB_PDF_ENC_PREPARED;
    return 0;
}

int FmtLibPdfEncReadDic(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfBuffer* buf,
                        uint32_t* count) {
    if (hdl == nullptr || buf == nullptr || buf->buf == nullptr || count == nullptr) {
        ENC_ERR(kind, hdl == nullptr        ? "FmtLibPdfEncReadDic: arg err hdl\n"
                      : buf == nullptr      ? "FmtLibPdfEncReadDic: arg err buf\n"
                      : buf->buf == nullptr ? "FmtLibPdfEncReadDic: arg err buf->pBuf\n"
                                            : "FmtLibPdfEncReadDic: arg err outsize\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // A length of 0 means that no dictionary text was made, which is a different case from text
    // that has been read to its end.
    if (hdl->state != FMTLIB_PDF_ENC_PREPARED || hdl->dic_length == 0) {
        ENC_ERR(kind, "FmtLibPdfEncReadDic: stat err(FmtLibPdfEncInitInfo is not called)\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    *count = 0;
    const uint32_t rest = hdl->dic_length - hdl->dic_position;
    if (rest == 0) return 0;
    // With 200 bytes of text and an area of 128, the first call copies 128 and returns
    // FMTLIB_PDF_ENC_MORE, the second copies 72 and returns 0, and a third returns 0 with a count
    // of 0.
    const uint32_t part = rest < buf->size ? rest : buf->size;
    if (part > 0 && hdl->security_type == FMTLIB_PDF_SEC_PASSWORD) {
        std::memcpy(buf->buf, hdl->encDicData + hdl->dic_position, part);
    } else if (part > 0) {
        // A read of fewer bytes than asked for is an error, as dic_length says they should be
        // there. The position has not moved yet and `*count` is still 0.
        const int r = FmtLibPdfDiskRead(kind, hdl->disk, buf->buf, static_cast<int32_t>(part));
        if (r != static_cast<int>(part)) {
            ENC_ERR(kind, "FmtLibPdfEncReadDic: FmtLibPdfDiskRead err(%d)\n", r);
            return r < 0 ? r : FMTLIB_PDF_ERR_STREAM;
        }
    }
    hdl->dic_position += part;
    *count = part;
    if (part < rest) return FMTLIB_PDF_ENC_MORE;
    // The public-key text is deleted from disk once its last part is out. If that fails, the last
    // part is nevertheless in the area and `*count` is valid.
    if (hdl->security_type == FMTLIB_PDF_SEC_PUBLIC_KEY) {
        const int r = FmtLibPdfDiskDelete(kind, hdl->disk);
        if (r != 0) {
            ENC_ERR(kind, "FmtLibPdfEncReadDic: FmtLibPdfDiskDelete err(%d)\n", r);
            return r;
        }
    }
    return 0;
}

}  // extern "C"
