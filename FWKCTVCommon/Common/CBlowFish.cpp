/*
 * Keeps an expanded Blowfish key on the heap and runs buffers through the cipher one 8-byte block
 * at a time, with no chaining between blocks. Encode and Decode first move the input to the output
 * and then work there in place, which is why both accept the same buffer twice. Each block passes
 * through load, the cipher routine and store, so the byte order is decided in those two helpers
 * alone. Initialize has to come before the first block, or the key takes no part.
 */
#include "FWKCTVCommon/Common/CBlowFish.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/MRVBlowfishTables.h"

namespace bf = mfp::blowfish;

CBlowFish::CBlowFish()
    : PArray_(new std::uint32_t[bf::kPWords]), SBoxes_(new std::uint32_t[4 * bf::kSBoxWords]) {
    // Until Initialize runs, the schedule of the empty key's tables (no key mixed in).
    std::memcpy(PArray_.get(), bf::kInitialP, sizeof bf::kInitialP);
    std::memcpy(SBoxes_.get(), bf::kInitialS, sizeof bf::kInitialS);
}

CBlowFish::~CBlowFish() {
    mfp::secureWipe(PArray_.get(), bf::kPWords * sizeof(std::uint32_t));
    mfp::secureWipe(SBoxes_.get(), 4 * bf::kSBoxWords * sizeof(std::uint32_t));
}

void CBlowFish::Initialize(const std::uint8_t* key, std::uint32_t keyLength) {
    if (key == nullptr || keyLength == 0) return;
    bf::expandKey(PArray_.get(), SBoxes_.get(), key, keyLength);
}

std::uint32_t CBlowFish::GetOutputLength(std::uint32_t n) {
    // Added in 64 bits so that the sum cannot wrap: 9 gives 16 / 8 * 8 = 16, and 8 gives 15 / 8 *
    // 8 = 8.
    return static_cast<std::uint32_t>((std::uint64_t{n} + 7) / 8 * 8);
}

std::uint32_t CBlowFish::load(const std::uint8_t* half) const {
    // The bytes 01 02 03 04 load as 0x01020304 with the flag set and as 0x04030201 with it clear.
    if (byteOrderFlag_ != 0) {
        return (std::uint32_t{half[0]} << 24) | (std::uint32_t{half[1]} << 16) |
               (std::uint32_t{half[2]} << 8) | half[3];
    }
    return (std::uint32_t{half[3]} << 24) | (std::uint32_t{half[2]} << 16) |
           (std::uint32_t{half[1]} << 8) | half[0];
}

void CBlowFish::store(std::uint32_t word, std::uint8_t* half) const {
    for (int i = 0; i < 4; ++i) {
        // Byte 0 takes the top bits with the flag set and the lowest without, so store undoes load
        // in either order.
        const int shift = byteOrderFlag_ != 0 ? 24 - 8 * i : 8 * i;
        half[i] = static_cast<std::uint8_t>(word >> shift);
    }
}

void CBlowFish::Blowfish_encipher(std::uint32_t* left, std::uint32_t* right) const {
    bf::encipher(PArray_.get(), SBoxes_.get(), *left, *right);
}

void CBlowFish::Blowfish_decipher(std::uint32_t* left, std::uint32_t* right) const {
    bf::decipher(PArray_.get(), SBoxes_.get(), *left, *right);
}

void CBlowFish::Blowfish_encipher_bytes(std::uint8_t* left, std::uint8_t* right) const {
    std::uint32_t l = load(left);
    std::uint32_t r = load(right);
    bf::encipher(PArray_.get(), SBoxes_.get(), l, r);
    store(l, left);
    store(r, right);
}

void CBlowFish::Blowfish_decipher_bytes(std::uint8_t* left, std::uint8_t* right) const {
    std::uint32_t l = load(left);
    std::uint32_t r = load(right);
    bf::decipher(PArray_.get(), SBoxes_.get(), l, r);
    store(l, left);
    store(r, right);
}

std::uint32_t CBlowFish::Encode(const std::uint8_t* input, std::uint8_t* output, std::uint32_t n) {
    const std::uint32_t length = GetOutputLength(n);
    if (input == nullptr || output == nullptr) return 0;
    if (input != output) std::memmove(output, input, n);
    // The last block's missing bytes are zeros, in place or in the copy alike.
    std::memset(output + n, 0, length - n);
    for (std::uint32_t i = 0; i < length; i += 8)
        Blowfish_encipher_bytes(output + i, output + i + 4);
    return length;
}

void CBlowFish::Decode(const std::uint8_t* input, std::uint8_t* output, std::uint32_t n) {
    if (input == nullptr || output == nullptr) return;
    // For n = 13 this is 8: bytes 8 to 12 are neither copied nor deciphered.
    const std::uint32_t whole = n / 8 * 8;
    if (input != output) std::memmove(output, input, whole);
    for (std::uint32_t i = 0; i < whole; i += 8)
        Blowfish_decipher_bytes(output + i, output + i + 4);
}
