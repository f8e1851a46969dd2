// Lstk_Encode and Lstk_Decode: Blowfish in ECB mode over libcrypto, a short last part filled
// up with zeros to a whole block.
#include <openssl/blowfish.h>

#include <cstdint>
#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "Listernak/Listernak.h"

namespace {

constexpr std::uint32_t kBlock = 8;

// Holds the expanded key for one call and wipes it on every return path. Copying is disabled
// because a copy would be a second schedule in memory.
struct Schedule {
    Schedule(const void* key, int32_t keyLength) {
        BF_set_key(&key_, keyLength, static_cast<const unsigned char*>(key));
    }
    ~Schedule() { mfp::secureWipe(&key_, sizeof key_); }
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;
    BF_KEY key_;
};

}  // namespace

// Returns the number of bytes written, which is the size rounded up to a multiple of 8, and `out`
// needs that much room. For 13 bytes, 8 are encrypted directly, the other 5 are joined by three
// zeros, and 16 is returned. Null pointers or a negative key length give 0.
uint32_t Lstk_Encode(const void* key, int32_t keyLength, void* out, const void* in, uint32_t size) {
    if (key == nullptr || out == nullptr || in == nullptr || keyLength < 0) return 0;
    const Schedule schedule(key, keyLength);
    const auto* source = static_cast<const unsigned char*>(in);
    auto* destination = static_cast<unsigned char*>(out);
    const std::uint32_t whole = size - size % kBlock;
    for (std::uint32_t at = 0; at < whole; at += kBlock) {
        BF_ecb_encrypt(source + at, destination + at, &schedule.key_, BF_ENCRYPT);
    }
    if (whole == size) return size;
    unsigned char last[kBlock] = {};
    std::memcpy(last, source + whole, size - whole);
    BF_ecb_encrypt(last, destination + whole, &schedule.key_, BF_ENCRYPT);
    mfp::secureWipe(last, sizeof last);
    return whole + kBlock;
}

void Lstk_Decode(const void* key, int32_t keyLength, void* out, const void* in, uint32_t size) {
    if (key == nullptr || out == nullptr || in == nullptr || keyLength < 0) return;
    const Schedule schedule(key, keyLength);
    const auto* source = static_cast<const unsigned char*>(in);
    auto* destination = static_cast<unsigned char*>(out);
    const std::uint32_t whole = size - size % kBlock;
    for (std::uint32_t at = 0; at < whole; at += kBlock) {
        BF_ecb_encrypt(source + at, destination + at, &schedule.key_, BF_DECRYPT);
    }
    if (whole == size) return;
    // A short tail still needs its whole encrypted block: for size 13, 16 bytes are read from `in`
    // but only 13 written to `out`. Decrypting into a local block keeps the three filler bytes out
    // of the caller's buffer.
    unsigned char last[kBlock];
    BF_ecb_encrypt(source + whole, last, &schedule.key_, BF_DECRYPT);
    std::memcpy(destination + whole, last, size - whole);
    mfp::secureWipe(last, sizeof last);
}
