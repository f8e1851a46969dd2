/*
 * Turns a key of a few bytes into a Blowfish schedule and runs single 64-bit blocks through it,
 * given either as an integer or as eight big-endian bytes. The rounds themselves are done by
 * mfp::blowfish; the code here checks arguments, splits a block into two 32-bit halves and joins
 * them again. A schedule must come from a successful bf_set_key before the block functions use it;
 * they only read it, so calls share no changing state.
 */
#include "FWKCommunication/MRVBlowfish.h"

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/MRVBlowfishTables.h"
#include "Logger/Logger.h"

namespace {

inline void encryptHalves(const bf_key_t& k, std::uint32_t& left, std::uint32_t& right) {
    mfp::blowfish::encipher(k.P, &k.S[0][0], left, right);
}

inline void decryptHalves(const bf_key_t& k, std::uint32_t& left, std::uint32_t& right) {
    mfp::blowfish::decipher(k.P, &k.S[0][0], left, right);
}

}  // namespace

bool bf_set_key(bf_key_t* key, std::uint64_t length, const std::uint8_t* bytes) {
    if (key == nullptr || bytes == nullptr) {
        MRV_LOG_ERROR("input param invalid");
        return false;
    }
    // Tested on the 64-bit value before it is narrowed to size_t below, so an oversized length
    // cannot wrap into the accepted range.
    if (length < 4 || length > 16) return false;

    bf_key_t k;
    mfp::blowfish::expandKey(k.P, &k.S[0][0], bytes, static_cast<std::size_t>(length));
    *key = k;
    // The expanded schedule is worth as much as the key itself, so the stack copy is wiped once
    // the caller has its own.
    mfp::secureWipe(&k, sizeof k);
    return true;
}

int bf_encrypt(std::uint64_t* block, const bf_key_t* key) {
    if (block == nullptr || key == nullptr) {
        MRV_LOG_ERROR("input param invalid");
        return -1;
    }
    // 0x0123456789abcdef splits into left 0x01234567 and right 0x89abcdef.
    std::uint32_t left = static_cast<std::uint32_t>(*block >> 32);
    std::uint32_t right = static_cast<std::uint32_t>(*block);
    encryptHalves(*key, left, right);
    *block = (std::uint64_t{left} << 32) | right;
    return 0;
}

int bf_decrypt(std::uint64_t* block, const bf_key_t* key) {
    if (block == nullptr || key == nullptr) {
        MRV_LOG_ERROR("input param invalid");
        return -1;
    }
    std::uint32_t left = static_cast<std::uint32_t>(*block >> 32);
    std::uint32_t right = static_cast<std::uint32_t>(*block);
    decryptHalves(*key, left, right);
    *block = (std::uint64_t{left} << 32) | right;
    return 0;
}

void bf_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, const bf_key_t* key,
                    bf_mode_t mode) {
    if (in == nullptr || out == nullptr || key == nullptr) {
        MRV_LOG_ERROR("input param invalid");
        return;
    }
    if (mode != kBfModeEncrypt && mode != kBfModeDecrypt) return;
    // Both halves are read completely before out is written, which is what lets in and out be the
    // same buffer.
    std::uint32_t left = (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
                         (std::uint32_t{in[2]} << 8) | in[3];
    std::uint32_t right = (std::uint32_t{in[4]} << 24) | (std::uint32_t{in[5]} << 16) |
                          (std::uint32_t{in[6]} << 8) | in[7];
    if (mode == kBfModeEncrypt) {
        encryptHalves(*key, left, right);
    } else {
        decryptHalves(*key, left, right);
    }
    // Shifts of 24, 16, 8 and 0 put the high byte of each half first, mirroring the reads above.
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(left >> (24 - 8 * i));
        out[4 + i] = static_cast<std::uint8_t>(right >> (24 - 8 * i));
    }
}
