/*
 * Encrypts or decrypts data pulled from a DataProvider and pushed to a DataConsumer, using
 * Blowfish or triple DES from libcrypto. Encrypt chooses by mode a loop and a member pointer: ECB
 * and CBC run through EncryptBlocks, CFB and OFB through EncryptStream, and the pointer call
 * dispatches virtually to the concrete cipher. The chaining vector iv_ and the position num_ are
 * shared by these steps and live on between calls until Reset. Constructors prepare the key
 * schedules and then call Reset; destructors wipe keys, schedules and vector.
 */
#include "Listernak/DeviceAccess/BlockCryptor.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"

// Does not restart the chain: a second call in CBC, CFB or OFB continues from the vector the first
// one left. Call Reset between independent messages.
void BlockCryptor::Encrypt(DataConsumer& consumer, DataProvider& provider, bool encrypt) {
    switch (mode_) {
        case kECB:
            EncryptBlocks(consumer, provider, &BlockCryptor::ECB_Encrypt, encrypt);
            break;
        case kCBC:
            EncryptBlocks(consumer, provider, &BlockCryptor::CBC_Encrypt, encrypt);
            break;
        case kCFB:
            EncryptStream(consumer, provider, &BlockCryptor::CFB_Encrypt, encrypt);
            break;
        case kOFB:
            EncryptStream(consumer, provider, &BlockCryptor::OFB_Encrypt, encrypt);
            break;
    }
}

// A non-null iv must supply blockSize_ bytes, 8 for both ciphers here. Vector and position belong
// together, so both are set: a leftover num_ would start a new stream in the middle of a block.
void BlockCryptor::Reset(const std::uint8_t* iv) {
    if (iv != nullptr) {
        std::memcpy(iv_, iv, blockSize_);
    } else {
        std::memset(iv_, 0, blockSize_);
    }
    num_ = 0;
}

template <std::size_t BlockSize>
BlockCryptorTmpl<BlockSize>::~BlockCryptorTmpl() {
    // iv_ points into this buffer, so the wipe also clears the last chaining value.
    mfp::secureWipe(ivBuffer_, BlockSize);
}

template <std::size_t BlockSize>
void BlockCryptorTmpl<BlockSize>::EncryptBlocks(DataConsumer& consumer, DataProvider& provider,
                                                BlockOperation operation, bool encrypt) {
    std::uint8_t in[BlockSize];
    std::uint8_t out[BlockSize];
    for (;;) {
        const long got = provider.GetData(in, BlockSize);
        // Only a negative count ends the input; a count of 0 still produces one block, made
        // entirely of zeros.
        if (got < 0) break;
        const auto count = static_cast<std::size_t>(got);
        // Input of 13 bytes read as 8 and 5 gets three zeros and gives 16 bytes out. The real
        // length is not recorded, so decryption returns the zeros too. A provider must deliver
        // full blocks until the last, as a short read in the middle is padded the same way.
        if (count < BlockSize) std::memset(in + count, 0, BlockSize - count);
        (this->*operation)(in, out, encrypt);
        consumer.SetData(out, BlockSize);
    }
    mfp::secureWipe(in, BlockSize);
    mfp::secureWipe(out, BlockSize);
}

template <std::size_t BlockSize>
void BlockCryptorTmpl<BlockSize>::EncryptStream(DataConsumer& consumer, DataProvider& provider,
                                                StreamOperation operation, bool encrypt) {
    std::uint8_t in[BlockSize];
    std::uint8_t out[BlockSize];
    for (;;) {
        const long got = provider.GetData(in, BlockSize);
        if (got < 0) break;
        // Caps the length at the two buffers' size. Short reads are harmless here because num_
        // keeps the place: pieces of 5 and 6 bytes leave it at 5, then at 3.
        const auto count = std::min(static_cast<std::size_t>(got), BlockSize);
        (this->*operation)(in, out, count, encrypt);
        consumer.SetData(out, count);
    }
    mfp::secureWipe(in, BlockSize);
    mfp::secureWipe(out, BlockSize);
}

// Matches the extern template declaration in the header; the member bodies live in this file, so
// another block size needs its own instantiation here.
template class BlockCryptorTmpl<8>;

BlowfishCryptor::BlowfishCryptor(const std::uint8_t* key, int keyLength, Mode mode,
                                 const std::uint8_t* iv)
    : BlockCryptorTmpl<8>(mode) {
    BF_set_key(&key_, keyLength, key);
    Reset(iv);
}

BlowfishCryptor::~BlowfishCryptor() { mfp::secureWipe(&key_, sizeof key_); }

void BlowfishCryptor::ECB_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) {
    BF_ecb_encrypt(in, out, &key_, encrypt ? BF_ENCRYPT : BF_DECRYPT);
}

void BlowfishCryptor::CBC_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) {
    // One block per call. libcrypto writes the block to chain from back into iv_, which links this
    // call to the next.
    BF_cbc_encrypt(in, out, 8, &key_, iv_, encrypt ? BF_ENCRYPT : BF_DECRYPT);
}

// The direction is unused because OFB XORs the data with a keystream made from key and vector
// alone, so the same operation encrypts and decrypts.
void BlowfishCryptor::OFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                  bool) {
    BF_ofb64_encrypt(in, out, static_cast<long>(length), &key_, iv_, &num_);
}

// Unlike OFB, the direction matters: the feedback is the ciphertext, which is the output when
// encrypting and the input when decrypting.
void BlowfishCryptor::CFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                  bool encrypt) {
    BF_cfb64_encrypt(in, out, static_cast<long>(length), &key_, iv_, &num_,
                     encrypt ? BF_ENCRYPT : BF_DECRYPT);
}

template <int Count>
void DESCryptor<Count>::SetKey(const DES_cblock& key, int index, bool checked) {
    // at() throws std::out_of_range for an index outside 0 to Count - 1; a negative one becomes a
    // huge unsigned value and is refused as well.
    DES_key_schedule& schedule = schedules_.at(static_cast<std::size_t>(index));
    // libcrypto's prototypes take the key without const; it only reads it.
    auto* bytes = const_cast<DES_cblock*>(&key);
    // This path tests neither parity nor weak keys, so it cannot raise weak_key or bad_key.
    if (!checked) {
        DES_set_key_unchecked(bytes, &schedule);
        return;
    }
    // libcrypto answers -2 for a weak key and -1 for wrong parity; the latter ends up as bad_key.
    switch (DES_set_key_checked(bytes, &schedule)) {
        case 0:
            return;
        case -2:
            throw Cryptor::weak_key();
        default:
            throw Cryptor::bad_key();
    }
}

template <int Count>
DESCryptor<Count>::~DESCryptor() {
    mfp::secureWipe(schedules_.data(), sizeof schedules_);
}

template class DESCryptor<3>;

TripleDESCryptor::TripleDESCryptor(const std::string& passPhrase1, const std::string& passPhrase2,
                                   const std::string& passPhrase3, bool checked, Mode mode,
                                   const std::uint8_t* iv)
    : DESCryptor<3>(mode) {
    DES_string_to_key(passPhrase1.c_str(), &keys_[0]);
    DES_string_to_key(passPhrase2.c_str(), &keys_[1]);
    DES_string_to_key(passPhrase3.c_str(), &keys_[2]);
    SetKeys(checked);
    Reset(iv);
}

TripleDESCryptor::TripleDESCryptor(const std::string& passPhrase1, const std::string& passPhrase2,
                                   bool checked, Mode mode, const std::uint8_t* iv)
    : DESCryptor<3>(mode) {
    DES_string_to_key(passPhrase1.c_str(), &keys_[0]);
    DES_string_to_key(passPhrase2.c_str(), &keys_[1]);
    // DES_cblock is an array type and cannot be assigned, hence the copy.
    std::memcpy(keys_[2], keys_[0], sizeof(DES_cblock));
    SetKeys(checked);
    Reset(iv);
}

// The generated keys are kept in keys_, where the caller can fetch them through Key() to decrypt
// later.
TripleDESCryptor::TripleDESCryptor(Mode mode, const std::uint8_t* iv, int keyCount, bool checked)
    : DESCryptor<3>(mode) {
    DES_random_key(&keys_[0]);
    if (keyCount < 2) {
        std::memcpy(keys_[1], keys_[0], sizeof(DES_cblock));
    } else {
        DES_random_key(&keys_[1]);
    }
    // With keyCount 2 the second key was drawn above and the third copies the first; with 3 or
    // more all are drawn separately.
    if (keyCount < 3) {
        std::memcpy(keys_[2], keys_[0], sizeof(DES_cblock));
    } else {
        DES_random_key(&keys_[2]);
    }
    SetKeys(checked);
    Reset(iv);
}

TripleDESCryptor::~TripleDESCryptor() { mfp::secureWipe(keys_.data(), sizeof keys_); }

// The keys in order; a refused key leaves nothing of them behind.
void TripleDESCryptor::SetKeys(bool checked) {
    // SetKeys runs inside the constructors, and a constructor that throws never reaches
    // ~TripleDESCryptor, so keys_ has to be wiped here. The base destructors still run and wipe
    // the schedules and the vector.
    try {
        for (int i = 0; i < 3; ++i) SetKey(keys_[static_cast<std::size_t>(i)], i, checked);
    } catch (...) {
        mfp::secureWipe(keys_.data(), sizeof keys_);
        throw;
    }
}

void TripleDESCryptor::ECB_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) {
    // The casts only fit the libcrypto prototype; the input block is not written.
    DES_ecb3_encrypt(reinterpret_cast<DES_cblock*>(const_cast<std::uint8_t*>(in)),
                     reinterpret_cast<DES_cblock*>(out), &schedules_[0], &schedules_[1],
                     &schedules_[2], encrypt ? DES_ENCRYPT : DES_DECRYPT);
}

void TripleDESCryptor::CBC_Encrypt(const std::uint8_t* in, std::uint8_t* out, bool encrypt) {
    // iv_ is updated in place, as in the Blowfish version, so successive blocks chain.
    DES_ede3_cbc_encrypt(in, out, 8, &schedules_[0], &schedules_[1], &schedules_[2],
                         reinterpret_cast<DES_cblock*>(iv_), encrypt ? DES_ENCRYPT : DES_DECRYPT);
}

void TripleDESCryptor::OFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                   bool) {
    DES_ede3_ofb64_encrypt(in, out, static_cast<long>(length), &schedules_[0], &schedules_[1],
                           &schedules_[2], reinterpret_cast<DES_cblock*>(iv_), &num_);
}

void TripleDESCryptor::CFB_Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                   bool encrypt) {
    DES_ede3_cfb64_encrypt(in, out, static_cast<long>(length), &schedules_[0], &schedules_[1],
                           &schedules_[2], reinterpret_cast<DES_cblock*>(iv_), &num_,
                           encrypt ? DES_ENCRYPT : DES_DECRYPT);
}
