/*
 * Puts one argument check in front of CBlowFish and adds the decoding of sizes that are not whole
 * blocks. Encoding passes straight through, since Encode pads for itself. Decoding sends the whole
 * blocks to the output and the last one through a local buffer.
 */
#include "FWKCTVCommon/Common/comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper.h"

#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Common/CBlowFish.h"

using Wrapper = comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper;

std::unique_ptr<Wrapper> Wrapper::createWrapper() { return std::make_unique<Wrapper>(); }

std::uint32_t Wrapper::encode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                             std::uint32_t keyLength,
                                                             std::uint8_t* output,
                                                             const std::uint8_t* input,
                                                             std::uint32_t size) const {
    // Initialize ignores an unusable key silently, and Encode would then run on the unkeyed
    // tables.
    if (key == nullptr || keyLength == 0 || input == nullptr || output == nullptr || size == 0)
        return 0;
    CBlowFish cipher;
    cipher.Initialize(key, keyLength);
    return cipher.Encode(input, output, size);
}

bool Wrapper::decode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                    std::uint32_t keyLength, std::uint8_t* output,
                                                    const std::uint8_t* input,
                                                    std::uint32_t size) const {
    if (key == nullptr || keyLength == 0 || input == nullptr || output == nullptr || size == 0)
        return false;
    CBlowFish cipher;
    cipher.Initialize(key, keyLength);
    const std::uint32_t whole = size / 8 * 8;
    cipher.Decode(input, output, whole);
    // For size 13, input bytes 8 to 15 are deciphered into last and 5 of them copied, so nothing
    // is written past the 13th output byte.
    if (whole != size) {
        std::uint8_t last[8];
        cipher.Decode(input + whole, last, sizeof last);
        std::memcpy(output + whole, last, size - whole);
        mfp::secureWipe(last, sizeof last);
    }
    return true;
}
