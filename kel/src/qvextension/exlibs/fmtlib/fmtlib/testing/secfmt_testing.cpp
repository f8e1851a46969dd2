/*
 * Implements the SecFmt calls on OpenSSL, with its own RC4, and lets tests watch and steer them.
 * Hashing, encryption and signing each follow a start, proceed and end pattern, where the start
 * call hands out an index into a fixed table of slots and the end call frees it. The entry points
 * add to a call counter, and the proceed calls also log the lengths they are given. Tests can
 * override two size answers and read back the last bytes that were signed. All of this state is
 * global and unlocked, so calls must not run at the same time.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kel/src/qvextension/exlibs/fmtlib/secfmt/secfmt.h"

namespace secfmt_testing {

namespace {

long g_calls = 0;
std::vector<std::int64_t> g_lengths;
// When set, these two replace the answers to size queries, so a test can report sizes that do not
// match the real data.
std::optional<std::int64_t> g_signed_data_size;
std::optional<std::int32_t> g_certificate_size;

// RC4 with its state kept between calls: splitting the data over several runs gives the same bytes
// as one run. Encryption and decryption are the same operation.
struct Rc4 {
    std::array<std::uint8_t, 256> s{};
    std::uint8_t i = 0, j = 0;
    void init(const std::uint8_t* key, std::size_t n) {
        for (int k = 0; k < 256; ++k) s[k] = static_cast<std::uint8_t>(k);
        std::uint8_t jj = 0;
        for (int k = 0; k < 256; ++k) {
            // The sum wraps at 256 as the algorithm requires, and the key repeats every n bytes,
            // so n must not be zero. With a first key byte of 1, the first round computes 0 + 0 +
            // 1 and swaps entries 0 and 1.
            jj = static_cast<std::uint8_t>(jj + s[k] + key[k % n]);
            std::swap(s[k], s[jj]);
        }
        i = j = 0;
    }
    void run(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
        for (std::size_t k = 0; k < n; ++k) {
            i = static_cast<std::uint8_t>(i + 1);
            j = static_cast<std::uint8_t>(j + s[i]);
            std::swap(s[i], s[j]);
            // Each output byte depends on the input byte at the same place, so in and out may be
            // the same buffer.
            out[k] = in[k] ^ s[static_cast<std::uint8_t>(s[i] + s[j])];
        }
    }
};

// One open operation. A hash sets md, AES sets aes, RC4 sets is_rc4 and a signature sets signer;
// the hash and signing calls use these fields to refuse a handle of another kind.
struct Slot {
    bool used = false;
    EVP_MD_CTX* md = nullptr;
    EVP_CIPHER_CTX* aes = nullptr;
    Rc4 rc4;
    bool is_rc4 = false;
    std::vector<std::uint8_t> signed_data;
    const Context* signer = nullptr;
};

constexpr int kSlots = 16;
std::array<Slot, kSlots> g_slots;
std::vector<std::uint8_t> g_last_signed;

// Returns the first free index, or -1 while all sixteen are taken. A slot comes back through the
// matching end call, so an operation that is started and not ended keeps its slot.
int take_slot() {
    for (int k = 0; k < kSlots; ++k) {
        if (!g_slots[k].used) {
            g_slots[k] = Slot{};
            g_slots[k].used = true;
            return k;
        }
    }
    return -1;
}

// Turns a handle into its slot; negative, too large and already released handles give null.
Slot* slot(int32_t h) { return h >= 0 && h < kSlots && g_slots[h].used ? &g_slots[h] : nullptr; }

// Frees the OpenSSL contexts before the slot is overwritten, since the slot holds plain pointers
// that free nothing themselves.
void release(Slot& s) {
    if (s.md != nullptr) EVP_MD_CTX_free(s.md);
    if (s.aes != nullptr) EVP_CIPHER_CTX_free(s.aes);
    s = Slot{};
}

// Room promised for one signature: the size query answers this number, and the end call refuses a
// longer result.
constexpr int64_t kSignedDataRoom = 4096;

}  // namespace

long calls() { return g_calls; }
// Clears the counter, the lengths and both size overrides. Open slots and the last signed bytes
// are left as they are.
void reset_calls() {
    g_calls = 0;
    g_lengths.clear();
    g_signed_data_size.reset();
    g_certificate_size.reset();
}
std::vector<std::int64_t> lengths() { return g_lengths; }
void set_signed_data_size(std::optional<std::int64_t> size) { g_signed_data_size = size; }
void set_certificate_size(std::optional<std::int32_t> size) { g_certificate_size = size; }
std::vector<std::uint8_t> signed_bytes() { return g_last_signed; }

// Makes a 2048-bit RSA key and a certificate signed with that same key, valid for one hour from
// now. The caller receives both objects and has to free them.
bool make_identity(const std::string& common_name, X509** cert, EVP_PKEY** key) {
    *key = EVP_RSA_gen(2048);
    *cert = X509_new();
    if (*key == nullptr || *cert == nullptr) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(*cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(*cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(*cert), 3600);
    X509_set_pubkey(*cert, *key);
    // This name still belongs to the certificate and must not be freed here; setting it as the
    // issuer below copies it, which makes subject and issuer equal.
    X509_NAME* name = X509_get_subject_name(*cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(*cert, name);
    // The signature covers the fields set above, so signing comes last. X509_sign returns the
    // signature's size, or 0 on failure.
    return X509_sign(*cert, *key, EVP_sha256()) > 0;
}

}  // namespace secfmt_testing

using namespace secfmt_testing;

extern "C" {

int32_t SecFmtInit(void) { return ++g_calls, 0; }

int32_t SecFmtStartHash(int32_t digest) {
    ++g_calls;
    // 34 is the KVD writer's SHA-1 code, 36 its SHA-256.
    const EVP_MD* md = digest == 35                   ? EVP_md5()
                       : digest == 33 || digest == 34 ? EVP_sha1()
                       : digest == 36                 ? EVP_sha256()
                                                      : nullptr;
    // An unknown digest code is refused before a slot is taken, so it cannot use one up.
    if (md == nullptr) return -1;
    const int h = take_slot();
    if (h < 0) return -1;
    g_slots[h].md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(g_slots[h].md, md, nullptr);
    return h;
}

int32_t SecFmtProceedHash(int32_t handle, const void* data, int64_t length) {
    ++g_calls;
    // Logged before the checks, so a negative length or a bad handle still leaves its entry in
    // lengths().
    g_lengths.push_back(length);
    Slot* s = slot(handle);
    if (s == nullptr || s->md == nullptr || length < 0) return -1;
    return EVP_DigestUpdate(s->md, data, static_cast<std::size_t>(length)) == 1 ? 0 : -1;
}

int32_t SecFmtEndHash(int32_t handle, void* digest) {
    ++g_calls;
    Slot* s = slot(handle);
    if (s == nullptr || s->md == nullptr) return -1;
    unsigned n = 0;
    const int ok = EVP_DigestFinal_ex(s->md, static_cast<unsigned char*>(digest), &n);
    // The slot is freed even when the digest fails, so the handle is dead after this call. On
    // success the result is the digest's size: 16 for MD5, 20 for SHA-1 and 32 for SHA-256.
    release(*s);
    return ok == 1 ? static_cast<int32_t>(n) : -1;
}

int32_t SecFmtGetHashBytes(void) { return ++g_calls, -1; }

int32_t SecFmtStartEncryption(int32_t cipher, const void* key, const void* start_block) {
    ++g_calls;
    if (cipher != 18 && cipher != 19 && cipher != 20 && cipher != 23) return -1;
    const int h = take_slot();
    if (h < 0) return -1;
    Slot& s = g_slots[h];
    // Code 18 is AES-128 in CBC mode, which takes start_block as its initialisation vector. The
    // other accepted codes are RC4, which ignores start_block.
    if (cipher == 18) {
        s.aes = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(s.aes, EVP_aes_128_cbc(), nullptr,
                           static_cast<const unsigned char*>(key),
                           static_cast<const unsigned char*>(start_block));
    } else {
        s.is_rc4 = true;
        // RC4 keys of 40, 80 and 128 bits.
        s.rc4.init(static_cast<const std::uint8_t*>(key), cipher == 19   ? 5
                                                          : cipher == 23 ? 10
                                                                         : 16);
    }
    return h;
}

// Returns the number of bytes written to out. RC4 gives as many as it gets, while AES holds back
// an incomplete block: 20 bytes in a first call give 16, and the other 4 wait for later data or
// the end call.
int32_t SecFmtProceedEncryption(int32_t handle, const void* in, int64_t length, void* out) {
    ++g_calls;
    g_lengths.push_back(length);
    Slot* s = slot(handle);
    if (s == nullptr || length < 0) return -1;
    if (s->is_rc4) {
        s->rc4.run(static_cast<const std::uint8_t*>(in), static_cast<std::size_t>(length),
                   static_cast<std::uint8_t*>(out));
        return static_cast<int32_t>(length);
    }
    int n = 0;
    return EVP_EncryptUpdate(s->aes, static_cast<unsigned char*>(out), &n,
                             static_cast<const unsigned char*>(in), static_cast<int>(length)) == 1
               ? n
               : -1;
}

int32_t SecFmtEndEncryption(int32_t handle, void* out) {
    ++g_calls;
    Slot* s = slot(handle);
    if (s == nullptr) return -1;
    int n = 0;
    const bool ok =
        s->is_rc4 || EVP_EncryptFinal_ex(s->aes, static_cast<unsigned char*>(out), &n) == 1;
    release(*s);
    return ok ? n : -1;
}

int32_t SecFmtGetEncryptBlockBytes(int32_t cipher) {
    ++g_calls;
    // Codes without a listed block size, the RC4 ones among them, get -1.
    return cipher == 17 ? 8 : cipher == 18 || cipher == 22 ? 16 : -1;
}

int32_t SecFmtGetCertificateData(const SecFmtCert_t* cert, void* out) {
    ++g_calls;
    if (cert == nullptr || cert->data == nullptr || cert->count != 1) return -1;
    const auto& der = static_cast<const Context*>(cert->data)->certificate;
    // A null out asks for the size, and the override applies to that query alone; the copying call
    // still returns the real length.
    if (out == nullptr && g_certificate_size.has_value()) return *g_certificate_size;
    if (der.empty()) return -1;
    if (out != nullptr) std::memcpy(out, der.data(), der.size());
    return static_cast<int32_t>(der.size());
}

namespace {

// PKCS #7 enveloped data of the bytes for the recipients picked by index, DER into the file.
int32_t envelope_to_file(const SecFmtCert_t* recipients, int32_t cipher, const std::uint8_t* data,
                         std::size_t length, const char* out_path) {
    // Null data is accepted when the length is 0, which is what an empty vector may hand over.
    if (recipients == nullptr || recipients->data == nullptr || cipher != 21 ||
        (data == nullptr && length != 0)) {
        return -1;
    }
    const auto* context = static_cast<const Context*>(recipients->data);
    STACK_OF(X509)* certs = sk_X509_new_null();
    // The index array picks certificates from the context's list; one index out of range refuses
    // the whole request before anything is written.
    for (int64_t k = 0; k < recipients->count; ++k) {
        const int64_t index = recipients->index[k];
        if (index < 0 || index >= static_cast<int64_t>(context->recipients.size())) {
            sk_X509_free(certs);
            return -1;
        }
        // The stack borrows the certificates, which stay with the context, so the stack is later
        // freed without freeing its elements.
        sk_X509_push(certs, context->recipients[static_cast<std::size_t>(index)]);
    }
    BIO* in = BIO_new_mem_buf(data, static_cast<int>(length));
    // The binary flag keeps OpenSSL from translating line ends as it would for MIME text. The
    // content is encrypted with AES-128 in CBC mode.
    PKCS7* p7 = PKCS7_encrypt(certs, in, EVP_aes_128_cbc(), PKCS7_BINARY);
    int32_t result = -1;
    FILE* out = p7 != nullptr ? std::fopen(out_path, "wb") : nullptr;
    if (out != nullptr) {
        unsigned char* der = nullptr;
        // With der null, OpenSSL allocates the output buffer itself, hence the OPENSSL_free below.
        const int n = i2d_PKCS7(p7, &der);
        result = n > 0 && std::fwrite(der, 1, static_cast<std::size_t>(n), out) ==
                              static_cast<std::size_t>(n)
                     ? 0
                     : -1;
        OPENSSL_free(der);
        // Buffered bytes may reach the disk as late as the close, so a failing close also counts
        // as a failed write.
        if (std::fclose(out) != 0) result = -1;
    }
    PKCS7_free(p7);
    BIO_free(in);
    sk_X509_free(certs);
    return result;
}

}  // namespace

int32_t SecFmtGetPKCS7EnvelopedData_FileToFile(const SecFmtCert_t* recipients, int32_t cipher,
                                               const char* in_path, const char* out_path) {
    ++g_calls;
    FILE* in = in_path != nullptr ? std::fopen(in_path, "rb") : nullptr;
    if (in == nullptr) return -1;
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[4096];
    // The whole input is read into memory in pieces of up to 4096 bytes; a short last piece adds
    // just its n bytes.
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;) {
        bytes.insert(bytes.end(), piece, piece + n);
    }
    std::fclose(in);
    return envelope_to_file(recipients, cipher, bytes.data(), bytes.size(), out_path);
}

int32_t SecFmtGetPKCS7EnvelopedData_MemToFile(const SecFmtCert_t* recipients, int32_t cipher,
                                              const SecFmtData_t* data, const char* out_path) {
    ++g_calls;
    if (data == nullptr) return -1;
    return envelope_to_file(recipients, cipher, data->ptr, static_cast<std::size_t>(data->len),
                            out_path);
}

int64_t SecFmtGetPKCS7EnvelopedDataSize(void) { return ++g_calls, -1; }

namespace {

// Detached signed data with SHA-1 (33) or SHA-256 (36), in mode 1 or 2.
bool signable(const SecFmtCert_t* signer, int32_t digest, int32_t mode) {
    return signer != nullptr && signer->data != nullptr && (digest == 33 || digest == 36) &&
           (mode == 1 || mode == 2);
}

}  // namespace

int64_t SecFmtGetPKCS7SignedDataSize(const SecFmtCert_t* signer, int32_t digest, int32_t mode,
                                     int32_t, int32_t) {
    ++g_calls;
    // The override wins before the arguments are checked, so a test can give a size even for a
    // request that would be refused.
    if (g_signed_data_size.has_value()) return *g_signed_data_size;
    return signable(signer, digest, mode) ? kSignedDataRoom : -1;
}

// Binds the slot to the signer's context by pointer, so the context has to stay alive until the
// end call. Refused arguments take no slot.
int32_t SecFmtStartPKCS7SignedData(const SecFmtCert_t* signer, int32_t digest, int32_t mode) {
    ++g_calls;
    if (!signable(signer, digest, mode)) return -1;
    const int h = take_slot();
    if (h >= 0) g_slots[h].signer = static_cast<const Context*>(signer->data);
    return h;
}

int32_t SecFmtProceedPKCS7SignedData(int32_t handle, const SecFmtData_t* data) {
    ++g_calls;
    if (data != nullptr) g_lengths.push_back(static_cast<std::int64_t>(data->len));
    Slot* s = slot(handle);
    if (s == nullptr || s->signer == nullptr || data == nullptr) return -1;
    // The bytes are collected here and signed in one go by the end call, so the order of the
    // proceed calls is the order of the signed content.
    s->signed_data.insert(s->signed_data.end(), data->ptr, data->ptr + data->len);
    return 0;
}

// Checks the handle and the pointer; the attributes themselves are not stored or added to the
// signature.
int32_t SecFmtSetAuthAttToPKCS7SignedData(int32_t handle, const SecFmtData_t* attributes) {
    ++g_calls;
    return slot(handle) != nullptr && attributes != nullptr ? 0 : -1;
}
// These calls are counted and answer -1, so code that depends on one of them sees a failure.
int32_t SecFmtSetUnauthAttToPKCS7SignedData(void) { return ++g_calls, -1; }
int32_t SecFmtGetDigestInPKCS7SignedData(void) { return ++g_calls, -1; }
int32_t SecFmtGetEncryptedDigestInPKCS7SignedData(void) { return ++g_calls, -1; }

int32_t SecFmtEndPKCS7SignedData(int32_t handle, void* out) {
    ++g_calls;
    Slot* s = slot(handle);
    if (s == nullptr || s->signer == nullptr) return -1;
    // Copied before signing and before the slot is released, so signed_bytes() shows the content
    // even when the signing fails.
    g_last_signed = s->signed_data;
    BIO* in = BIO_new_mem_buf(s->signed_data.data(), static_cast<int>(s->signed_data.size()));
    // Detached means the result carries the signature without the content, so a reader needs the
    // same bytes again to verify it.
    PKCS7* p7 = PKCS7_sign(s->signer->signer_cert, s->signer->signer_key, nullptr, in,
                           PKCS7_DETACHED | PKCS7_BINARY);
    unsigned char* der = nullptr;
    const int n = p7 != nullptr ? i2d_PKCS7(p7, &der) : -1;
    int32_t result = -1;
    // out must have room for 4096 bytes, the size the query promises. A longer signature gives -1
    // and leaves out untouched.
    if (n > 0 && n <= kSignedDataRoom) {
        std::memcpy(out, der, static_cast<std::size_t>(n));
        result = n;
    }
    OPENSSL_free(der);
    PKCS7_free(p7);
    BIO_free(in);
    release(*s);
    return result;
}

}  // extern "C"
