// The standard password handler: O, the file key, U and the dictionary text.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace fmtlib_pdf_enc {

namespace {

constexpr std::size_t kEntrySize = 32;

// The password padding of the standard security handler.
constexpr uint8_t defaultPasswd[kEntrySize] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Every permission but document assembly.
constexpr uint8_t kAllButAssembly[FMTLIB_PDF_ENC_PARRAY_SIZE] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The members are filled in the order user, O, U: O encrypts the padded user password, the file
// key hashes user and O, and U is encrypted with that key. O and U go into the dictionary; user
// does not.
struct Entries {
    uint8_t user[kEntrySize];
    uint8_t O[kEntrySize];
    uint8_t U[kEntrySize];
};

// A null password and an empty one both count as absent, so callers need no separate null check.
bool given(const char* password) { return password != nullptr && password[0] != '\0'; }

// Writes exactly 32 bytes. "user" gives its 4 characters and the first 28 padding bytes, an absent
// password gives the whole padding, and one of 32 characters or more is cut at 32 and gets no
// padding.
void set_passwd(const char* password, uint8_t* out) {
    std::size_t n = given(password) ? std::strlen(password) : 0;
    if (n > kEntrySize) n = kEntrySize;
    if (n > 0) std::memcpy(out, password, n);
    std::memcpy(out + n, defaultPasswd, kEntrySize - n);
}

// The index of a byte in the array is also its bit number in P. The start values have these bits
// clear (-64 is 0xFFFFFFC0, -3904 is 0xFFFFF0C0), so adding a bit sets it without a carry. With
// kAllButAssembly revision 2 gives -64 + 60 = -4, and revision 3 gives -3904 + 2876 = -1028, which
// lacks only the 1024 of byte 10.
int32_t compute_p(uint8_t revision, const uint8_t* parray) {
    static constexpr int kRev2Bytes[] = {2, 3, 4, 5};
    static constexpr int kRev3Bytes[] = {2, 3, 4, 5, 8, 9, 10, 11};
    uint32_t p = revision == 2 ? static_cast<uint32_t>(-64) : static_cast<uint32_t>(-3904);
    const int* bytes = revision == 2 ? kRev2Bytes : kRev3Bytes;
    const std::size_t count = revision == 2 ? std::size(kRev2Bytes) : std::size(kRev3Bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (parray[bytes[i]] == 1) p += 1u << bytes[i];
    }
    return static_cast<int32_t>(p);
}

// 50 further MD5 rounds over the first `length` bytes of the digest.
bool md5_rounds(int kind, uint8_t* digest, std::size_t length) {
    for (int i = 0; i < 50; ++i) {
        // The piece points at the digest itself, so each round hashes the result of the round
        // before.
        const Bytes piece{digest, length};
        if (!hash_pieces(kind, kHashMd5, &piece, 1, digest)) return false;
    }
    return true;
}

// Passes 1 to 19 of RC4 with the key's bytes XORed with the pass number.
bool rc4_19_passes(const uint8_t* key, std::size_t key_length, uint8_t* data, std::size_t length) {
    // Room for 16 key bytes, so key_length must not be larger.
    uint8_t pass_key[kMd5Size];
    for (uint8_t pass = 1; pass <= 19; ++pass) {
        // The XOR starts from the original key in every pass, not from the previous pass key: a
        // key byte 0x5A becomes 0x5B in pass 1 and 0x58 in pass 2. The pass with the unchanged key
        // is the caller's and must come first.
        for (std::size_t k = 0; k < key_length; ++k) pass_key[k] = key[k] ^ pass;
        if (!rc4_pass(kCipherRc4_128, pass_key, data, length, data)) return false;
    }
    return true;
}

// O is the padded user password encrypted under a key made from the owner password, or from the
// user password when there is no owner. It depends on neither P nor the identifier, which is why
// it can be computed before the file key that hashes it.
bool compute_entry_O(int kind, const FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec,
                     Entries& e) {
    uint8_t owner[kEntrySize];
    set_passwd(given(sec->passwd_owner) ? sec->passwd_owner : sec->passwd_user, owner);
    uint8_t digest[kMd5Size];
    const Bytes piece{owner, sizeof owner};
    if (!hash_pieces(kind, kHashMd5, &piece, 1, digest)) return false;
    // These rounds hash all 16 digest bytes, while those for the file key hash key_length bytes.
    if (hdl->R >= 3 && !md5_rounds(kind, digest, kMd5Size)) return false;
    const auto key_length = static_cast<std::size_t>(hdl->key_length);
    const int32_t code = hdl->R == 2 ? kCipherRc4_40 : kCipherRc4_128;
    if (!rc4_pass(code, digest, e.user, kEntrySize, e.O)) return false;
    return hdl->R == 2 || rc4_19_passes(digest, key_length, e.O, kEntrySize);
}

// The order of the pieces is fixed by the standard handler; a reader that hashes them differently
// gets another key. A null identifier becomes a piece of length 0. Needs P, e.user and e.O to be
// final.
bool compute_encryption_key(int kind, FMTLIBPdfEncHdl* hdl, const uint8_t* identifier,
                            const Entries& e) {
    uint8_t p_bytes[4];
    const auto p = static_cast<uint32_t>(hdl->P);
    // P is hashed low byte first whatever the byte order of the machine: -1028, or 0xFFFFFBFC,
    // becomes FC FB FF FF.
    for (int i = 0; i < 4; ++i) p_bytes[i] = static_cast<uint8_t>(p >> (8 * i));
    const Bytes pieces[] = {{e.user, kEntrySize},
                            {e.O, kEntrySize},
                            {p_bytes, 4},
                            {identifier, identifier != nullptr ? kMd5Size : 0}};
    uint8_t digest[kMd5Size];
    if (!hash_pieces(kind, kHashMd5, pieces, std::size(pieces), digest)) return false;
    const auto key_length = static_cast<std::size_t>(hdl->key_length);
    if (hdl->R >= 3 && !md5_rounds(kind, digest, key_length)) return false;
    std::memcpy(hdl->baseKey, digest, key_length);
    return true;
}

// U lets a reader test a user password, since it encrypts known data under the file key. Revision
// 2 encrypts the padding itself; later revisions encrypt an MD5 of padding and identifier in 20
// passes. Reads baseKey, so it must follow compute_encryption_key.
bool compute_entry_U(int kind, const FMTLIBPdfEncHdl* hdl, const uint8_t* identifier, Entries& e) {
    if (hdl->R == 2) return rc4_pass(kCipherRc4_40, hdl->baseKey, defaultPasswd, kEntrySize, e.U);
    const Bytes pieces[] = {{defaultPasswd, kEntrySize},
                            {identifier, identifier != nullptr ? kMd5Size : 0}};
    uint8_t digest[kMd5Size];
    if (!hash_pieces(kind, kHashMd5, pieces, std::size(pieces), digest)) return false;
    // From revision 3 on, the passes fill just 16 bytes, but all 32 are written to the dictionary,
    // so the rest must have a defined value.
    std::memset(e.U, 0, kEntrySize);
    if (!rc4_pass(kCipherRc4_128, hdl->baseKey, digest, kMd5Size, e.U)) return false;
    return rc4_19_passes(hdl->baseKey, static_cast<std::size_t>(hdl->key_length), e.U, kMd5Size);
}

// Appends to the dictionary text; false when it would not fit.
bool append(FMTLIBPdfEncHdl* hdl, const char* text) {
    const std::size_t n = std::strlen(text);
    // With >= the text stays at least one byte shorter than the buffer. The terminator of the
    // piece is not copied, so dic_length alone marks the end.
    if (hdl->dic_length + n >= FMTLIB_PDF_ENC_DIC_SIZE) return false;
    std::memcpy(hdl->encDicData + hdl->dic_length, text, n);
    hdl->dic_length += static_cast<uint32_t>(n);
    return true;
}

// Escapes straight into the free end of the buffer. On failure dic_length stays put, so a partly
// written entry is not counted as text.
bool append_escaped(int kind, FMTLIBPdfEncHdl* hdl, const uint8_t* entry) {
    const int n =
        FmtLibPdfUtilEscape(kind, hdl->encDicData + hdl->dic_length,
                            static_cast<int32_t>(FMTLIB_PDF_ENC_DIC_SIZE - hdl->dic_length), entry,
                            static_cast<int32_t>(kEntrySize));
    if (n < 0) return false;
    hdl->dic_length += static_cast<uint32_t>(n);
    return true;
}

int build_dictionary(int kind, FMTLIBPdfEncHdl* hdl, const Entries& e) {
    const char* crypt_filter = nullptr;
    // The crypt filter belongs to revision 4 alone. An unsuitable type is refused here before
    // anything is appended.
    if (hdl->R == 4) {
        if (hdl->encrypt_type == FMTLIB_PDF_ENC_AES_128) {
            crypt_filter = "/CF<</StdCF<</CFM /AESV2>>>>\n";
        } else if (hdl->encrypt_type == FMTLIB_PDF_ENC_RC4_128) {
            crypt_filter = "/CF<</StdCF<</CFM /V2>>>>\n";
        } else {
            ENC_ERR(kind, "unknown encrypt type=%d\n", static_cast<int>(hdl->encrypt_type));
            return FMTLIB_PDF_ERR_ENC_TYPE;
        }
    }
    char line[64];
    // The key length is held in bytes and written in bits, 16 as 128. With one-digit V and R, even
    // the longest P (-2147483648) makes 59 characters, which fits the 64 of the line.
    std::snprintf(line, sizeof line, "/Filter /Standard\n/Length %d\n/V %d\n/R %d\n/P %d\n/O (",
                  hdl->key_length * 8, hdl->V, hdl->R, hdl->P);
    bool ok = append(hdl, line) && append_escaped(kind, hdl, e.O) && append(hdl, ")\n/U (") &&
              append_escaped(kind, hdl, e.U) && append(hdl, ")\n");
    if (ok && crypt_filter != nullptr) {
        ok = append(hdl, crypt_filter) && append(hdl, "/StrF /StdCF\n/StmF /StdCF\n");
    }
    return ok ? 0 : FMTLIB_PDF_ERR_SPACE;
}

}  // namespace

int write_dic_password(int kind, FMTLIBPdfEncHdl* hdl, const FMTLIBPdfSecParam* sec,
                       const uint8_t* identifier) {
    // P comes first because the file key hashes it. Without an owner password the caller's array
    // is not read. R, V, key_length and encrypt_type must already be set in the handle.
    hdl->P = compute_p(hdl->R, given(sec->passwd_owner) ? sec->parray : kAllButAssembly);
    Entries e;
    set_passwd(sec->passwd_user, e.user);
    if (!compute_entry_O(kind, hdl, sec, e)) {
        ENC_ERR(kind, "writeDicPasswd: compute_entry_O err\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    if (!compute_encryption_key(kind, hdl, identifier, e)) {
        ENC_ERR(kind, "writeDicPasswd: compute_encryption_key err\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    if (!compute_entry_U(kind, hdl, identifier, e)) {
        ENC_ERR(kind, "writeDicPasswd: compute_entry_U err\n");
        return FMTLIB_PDF_ERR_SECLIB;
    }
    return build_dictionary(kind, hdl, e);
}

}  // namespace fmtlib_pdf_enc
