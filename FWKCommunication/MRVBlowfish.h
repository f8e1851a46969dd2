// Blowfish block cipher (64-bit blocks, 16 rounds), used in ECB mode for the encrypted command
// bodies. Plain functions so that other libraries can link the routines on their own.
#pragma once

#include <cstdint>

// The expanded key: P-array, then the four S-boxes.
struct bf_key_t {
    std::uint32_t P[18];
    std::uint32_t S[4][256];
};

// Direction of bf_ecb_encrypt.
typedef int bf_mode_t;
inline constexpr bf_mode_t kBfModeDecrypt = 0;
inline constexpr bf_mode_t kBfModeEncrypt = 1;

// Expands a key of 4 to 16 bytes. Returns false, leaving *key untouched, for another length or a
// missing pointer (the latter is logged); callers must not use *key then.
bool bf_set_key(bf_key_t* key, std::uint64_t length, const std::uint8_t* bytes);

// One block in place; the left half is the high 32 bits. 0, or -1 for a missing argument.
int bf_encrypt(std::uint64_t* block, const bf_key_t* key);
int bf_decrypt(std::uint64_t* block, const bf_key_t* key);

// Reads 8 bytes as a big-endian block, encrypts (kBfModeEncrypt) or decrypts (kBfModeDecrypt)
// it and writes 8 big-endian bytes; in and out may be the same place. Any other mode writes
// nothing.
void bf_ecb_encrypt(const std::uint8_t* in, std::uint8_t* out, const bf_key_t* key, bf_mode_t mode);
