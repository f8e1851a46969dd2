/*
 * Passes one chunk from a provider through an RSA operation to a consumer. The base class owns the
 * buffers and the flow, and the derived classes choose the chunk size and the libcrypto call. The
 * key is borrowed: it is never freed here and must outlive the object.
 */
#include "Listernak/DeviceAccess/RSACryptor.h"

#include "Common/MRVSecureWipe.h"

namespace {

std::size_t KeySize(const RSA* key) { return static_cast<std::size_t>(RSA_size(key)); }

// PKCS #1 v1.5 padding takes 11 bytes of each block.
constexpr std::size_t kPaddingOverhead = 11;

}  // namespace

RSACryptor::RSACryptor(RSA* key, bool flag, int padding, std::size_t inputSize)
    : key_(key), flag_(flag), padding_(padding), input_(inputSize), output_(KeySize(key)) {}

RSACryptor::~RSACryptor() {
    mfp::secureWipe(input_);
    mfp::secureWipe(output_);
}

void RSACryptor::Encrypt(DataConsumer& consumer, DataProvider& provider, bool) {
    const long got = provider.GetData(input_.data(), input_.size());
    if (got < 0) return;
    const int length = Encrypt(static_cast<int>(got), input_.data(), output_.data());
    if (length < 0) throw openssl_error();
    consumer.SetData(output_.data(), static_cast<std::size_t>(length));
}

RSAEncryptor::RSAEncryptor(RSA* key, bool usePublicKey, int padding)
    : RSACryptor(key, usePublicKey, padding, KeySize(key) - kPaddingOverhead) {}

int RSAEncryptor::Encrypt(int length, const std::uint8_t* in, std::uint8_t* out) {
    return flag_ ? RSA_public_encrypt(length, in, out, key_, padding_)
                 : RSA_private_encrypt(length, in, out, key_, padding_);
}

RSADecryptor::RSADecryptor(RSA* key, bool flag, int padding)
    : RSACryptor(key, flag, padding, KeySize(key)) {}

int RSADecryptor::Encrypt(int length, const std::uint8_t* in, std::uint8_t* out) {
    return RSA_private_decrypt(length, in, out, key_, padding_);
}
