// The test-only security back end: the SecFmt functions over libcrypto (MD5, SHA-1, SHA-256,
// RC4, AES-128-CBC with the PDF padding, certificates from the context, PKCS #7 enveloped and
// detached signed data), with a call counter and a log of proceed lengths. Only test
// executables link it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace secfmt_testing {

// The back-end context the tests hand through the writers: recipients of enveloped data
// (picked by their 32-bit certificate value as an index) and the signer's certificate and key.
struct Context {
    std::vector<X509*> recipients;
    X509* signer_cert = nullptr;
    EVP_PKEY* signer_key = nullptr;
    std::vector<std::uint8_t> certificate;  // what SecFmtGetCertificateData answers
};

// A self-signed RSA certificate and its key; the caller frees both.
bool make_identity(const std::string& common_name, X509** cert, EVP_PKEY** key);

long calls();        // SecFmt calls since the last reset
void reset_calls();  // also empties the length log and drops the size answers below
// The length of every proceed call (digest, cipher, signed data) since the last reset.
std::vector<std::int64_t> lengths();
// Answers that replace the real sizes of SecFmtGetPKCS7SignedDataSize and of the size query of
// SecFmtGetCertificateData (null area); nullopt answers normally.
void set_signed_data_size(std::optional<std::int64_t> size);
void set_certificate_size(std::optional<std::int32_t> size);
std::vector<std::uint8_t> signed_bytes();  // every byte fed to the last signed-data context

}  // namespace secfmt_testing
