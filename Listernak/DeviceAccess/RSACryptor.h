// RSA over libcrypto, one chunk per call: public or private encryption and private decryption.
#pragma once

#include <openssl/rsa.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Listernak/DeviceAccess/Cryptor.h"

class RSACryptor : public Cryptor {
public:
    // Reads one input chunk, transforms it and hands the output on; nothing at the provider's
    // end. A caller with more data calls again. openssl_error when libcrypto refuses.
    void Encrypt(DataConsumer& consumer, DataProvider& provider, bool encrypt) override;
    ~RSACryptor() override;

protected:
    // inputSize: the largest chunk one call reads.
    RSACryptor(RSA* key, bool flag, int padding, std::size_t inputSize);
    // The output length, or -1.
    virtual int Encrypt(int length, const std::uint8_t* in, std::uint8_t* out) = 0;

    RSA* key_;
    bool flag_;
    int padding_;

private:
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
};

class RSAEncryptor final : public RSACryptor {
public:
    // Chunks of key size - 11 bytes; public-key encryption when usePublicKey, else private.
    RSAEncryptor(RSA* key, bool usePublicKey, int padding);
    using RSACryptor::Encrypt;

protected:
    int Encrypt(int length, const std::uint8_t* in, std::uint8_t* out) override;
};

class RSADecryptor final : public RSACryptor {
public:
    // Whole key-size ciphertext blocks.
    RSADecryptor(RSA* key, bool flag, int padding);
    using RSACryptor::Encrypt;

protected:
    int Encrypt(int length, const std::uint8_t* in, std::uint8_t* out) override;
};
