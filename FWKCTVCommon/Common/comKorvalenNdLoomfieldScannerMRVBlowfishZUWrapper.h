// A thin object over CBlowFish: each call keys a fresh cipher on the stack and drops it before
// returning. Sizes are those of CBlowFish: the output holds the size rounded up to 8 bytes.
#pragma once

#include <cstdint>
#include <memory>

class comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper {
public:
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVBlowfishZUWrapper> createWrapper();

    // Bytes written: 0 for a missing key, key length, input, output or size; else the size
    // rounded up to 8, the last block zero-filled.
    std::uint32_t encode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key,
                                                        std::uint32_t keyLength,
                                                        std::uint8_t* output,
                                                        const std::uint8_t* input,
                                                        std::uint32_t size) const;
    // NO for a missing key, key length, input, output or size. A size that is not a multiple
    // of 8 reads the whole last block from the input and writes only its first bytes.
    bool decode_inKeyLen_outByte_inByte_inSize(const std::uint8_t* key, std::uint32_t keyLength,
                                               std::uint8_t* output, const std::uint8_t* input,
                                               std::uint32_t size) const;
};
