// A self-contained Blowfish object in ECB mode. While the byte-order flag is clear (as it always
// is), each 4-byte half of a block is read and written little-endian, so its blocks are those
// of the published cipher on byte-reversed halves: files and peers made with this class rely on
// that, and it does not interoperate with the big-endian command cipher for the same key.
#pragma once

#include <cstdint>
#include <memory>

class CBlowFish {
public:
    CBlowFish();
    // The key schedule is wiped before it is freed.
    ~CBlowFish();
    CBlowFish(const CBlowFish&) = delete;
    CBlowFish& operator=(const CBlowFish&) = delete;

    // The published key schedule; a key of at least one byte, taken cyclically (a shorter one
    // is ignored and the object keeps its previous key).
    void Initialize(const std::uint8_t* key, std::uint32_t keyLength);
    // n rounded up to whole 8-byte blocks.
    static std::uint32_t GetOutputLength(std::uint32_t n);
    // Enciphers n bytes, the last block completed with zeros; the output must hold
    // GetOutputLength(n) bytes and may be the input. Answers that length.
    std::uint32_t Encode(const std::uint8_t* input, std::uint8_t* output, std::uint32_t n);
    // Deciphers n bytes (a multiple of 8; a trailing partial block is left alone), in place or
    // into the output.
    void Decode(const std::uint8_t* input, std::uint8_t* output, std::uint32_t n);

    void Blowfish_encipher(std::uint32_t* left, std::uint32_t* right) const;
    void Blowfish_decipher(std::uint32_t* left, std::uint32_t* right) const;
    // The same on two 4-byte halves in memory, in the byte order the flag chooses.
    void Blowfish_encipher_bytes(std::uint8_t* left, std::uint8_t* right) const;
    void Blowfish_decipher_bytes(std::uint8_t* left, std::uint8_t* right) const;

private:
    std::uint32_t load(const std::uint8_t* half) const;
    void store(std::uint32_t word, std::uint8_t* half) const;

    std::unique_ptr<std::uint32_t[]> PArray_;
    std::unique_ptr<std::uint32_t[]> SBoxes_;
    std::int32_t byteOrderFlag_ = 0;
};
