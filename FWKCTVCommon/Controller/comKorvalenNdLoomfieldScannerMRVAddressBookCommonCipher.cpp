// Blowfish ECB over byte buffers with the command set's key schedule and big-endian blocks.
#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCommunication/MRVBlowfish.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

// Encrypts each 8-byte block on its own and returns the bytes written, or 0 on failure. The output
// needs room for size rounded up to 8: size 13 writes 16. The padding is not marked, so the caller
// must keep the real size.
std::uint32_t Facade::Lstk_Encode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                                 std::uint32_t keyLength,
                                                                 std::uint8_t* output,
                                                                 const std::uint8_t* input,
                                                                 std::uint32_t size) const {
    if (key == nullptr || output == nullptr || input == nullptr) return 0;
    bf_key_t schedule;
    // Clears the expanded key on every way out, including the return for a refused key.
    const mfp::WipeOnExit wipeSchedule(schedule);
    // The schedule takes keys of 4 to 16 bytes; another length encrypts nothing.
    if (!bf_set_key(&schedule, keyLength, key)) return 0;
    const std::uint32_t whole = size / 8 * 8;
    for (std::uint32_t i = 0; i < whole; i += 8)
        bf_ecb_encrypt(input + i, output + i, &schedule, kBfModeEncrypt);
    if (whole == size) return size;
    // The zeros are the padding for the bytes the copy leaves unset.
    std::uint8_t last[8] = {};
    std::memcpy(last, input + whole, size - whole);
    bf_ecb_encrypt(last, output + whole, &schedule, kBfModeEncrypt);
    mfp::secureWipe(last, sizeof last);
    return whole + 8;
}

// Returns nothing, so a null pointer or refused key shows only as an untouched output.
void Facade::Lstk_Decode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                        std::uint32_t keyLength,
                                                        std::uint8_t* output,
                                                        const std::uint8_t* input,
                                                        std::uint32_t size) const {
    if (key == nullptr || output == nullptr || input == nullptr) return;
    bf_key_t schedule;
    const mfp::WipeOnExit wipeSchedule(schedule);
    if (!bf_set_key(&schedule, keyLength, key)) return;
    const std::uint32_t whole = size / 8 * 8;
    for (std::uint32_t i = 0; i < whole; i += 8)
        bf_ecb_encrypt(input + i, output + i, &schedule, kBfModeDecrypt);
    if (whole == size) return;
    std::uint8_t last[8];
    // Reads a full block even when fewer bytes are wanted: for size 13 it reads input 8 to 15 but
    // writes output 8 to 12. The input must hold the rounded-up size.
    bf_ecb_encrypt(input + whole, last, &schedule, kBfModeDecrypt);
    std::memcpy(output + whole, last, size - whole);
    mfp::secureWipe(last, sizeof last);
}
