// Block ciphers in ECB, CBC, CFB and OFB mode over libcrypto: Blowfish and triple DES.
#pragma once

#include <openssl/blowfish.h>
#include <openssl/des.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Listernak/DeviceAccess/Cryptor.h"

class BlockCryptor : public Cryptor {
public:
    enum Mode : int { kECB = 1, kCBC = 2, kCFB = 3, kOFB = 4 };

    // Dispatches by mode; an unknown mode does nothing.
    void Encrypt(DataConsumer& consumer, DataProvider& provider, bool encrypt) override;
    // One block of iv into the vector (zeros for none), stream position 0.
    void Reset(const std::uint8_t* iv);

protected:
    using BlockOperation = void (BlockCryptor::*)(const std::uint8_t* in, std::uint8_t* out,
                                                  bool encrypt);
    using StreamOperation = void (BlockCryptor::*)(const std::uint8_t* in, std::uint8_t* out,
                                                   std::size_t length, bool encrypt);

    BlockCryptor(Mode mode, std::size_t blockSize, std::uint8_t* ivBuffer)
        : mode_(mode), blockSize_(blockSize), iv_(ivBuffer) {}

    // Whole blocks: a short last block is completed with zeros, every block is output whole.
    virtual void EncryptBlocks(DataConsumer& consumer, DataProvider& provider,
                               BlockOperation operation, bool encrypt) = 0;
    virtual void ECB_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) = 0;
    virtual void CBC_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) = 0;
    // Exactly the bytes received, the stream position carried across calls.
    virtual void EncryptStream(DataConsumer& consumer, DataProvider& provider,
                               StreamOperation operation, bool encrypt) = 0;
    virtual void OFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                             bool encrypt) = 0;
    virtual void CFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                             bool encrypt) = 0;

    Mode mode_;
    std::size_t blockSize_;
    std::uint8_t* iv_;
    int num_ = 0;
};

template <std::size_t BlockSize>
class BlockCryptorTmpl : public BlockCryptor {
protected:
    // The base keeps the address of the buffer, which is not read before it is built.
    explicit BlockCryptorTmpl(Mode mode) : BlockCryptor(mode, BlockSize, ivBuffer_) {}
    ~BlockCryptorTmpl() override;

    void EncryptBlocks(DataConsumer& consumer, DataProvider& provider, BlockOperation operation,
                       bool encrypt) override;
    void EncryptStream(DataConsumer& consumer, DataProvider& provider, StreamOperation operation,
                       bool encrypt) override;

private:
    std::uint8_t ivBuffer_[BlockSize] = {};
};
extern template class BlockCryptorTmpl<8>;

class BlowfishCryptor final : public BlockCryptorTmpl<8> {
public:
    BlowfishCryptor(const std::uint8_t* key, int keyLength, Mode mode,
                    const std::uint8_t* iv = nullptr);
    ~BlowfishCryptor() override;

protected:
    void ECB_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) override;
    void CBC_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) override;
    void OFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     bool encrypt) override;
    void CFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     bool encrypt) override;

private:
    BF_KEY key_;
};

template <int Count>
class DESCryptor : public BlockCryptorTmpl<8> {
public:
    // Checked keys raise weak_key or bad_key; unchecked ones are taken as they are.
    void SetKey(const DES_cblock& key, int index, bool checked);

protected:
    using BlockCryptorTmpl<8>::BlockCryptorTmpl;
    ~DESCryptor() override;

    std::array<DES_key_schedule, Count> schedules_{};
};
extern template class DESCryptor<3>;

class TripleDESCryptor final : public DESCryptor<3> {
public:
    // Each pass phrase becomes a key by the standard string-to-key derivation.
    TripleDESCryptor(const std::string& passPhrase1, const std::string& passPhrase2,
                     const std::string& passPhrase3, bool checked, Mode mode,
                     const std::uint8_t* iv = nullptr);
    // Two-key triple DES: the third key is the first.
    TripleDESCryptor(const std::string& passPhrase1, const std::string& passPhrase2, bool checked,
                     Mode mode, const std::uint8_t* iv = nullptr);
    // Random keys: below 2 one key three times; 2 keys as first, second, first; else three.
    TripleDESCryptor(Mode mode, const std::uint8_t* iv, int keyCount, bool checked);
    ~TripleDESCryptor() override;

    const DES_cblock& Key(int index) const { return keys_[static_cast<std::size_t>(index)]; }

protected:
    void ECB_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) override;
    void CBC_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) override;
    void OFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     bool encrypt) override;
    void CFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                     bool encrypt) override;

private:
    void SetKeys(bool checked);

    std::array<DES_cblock, 3> keys_{};
};
