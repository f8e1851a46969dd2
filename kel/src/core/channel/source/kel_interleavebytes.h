#pragma once

#include <cstdint>

namespace kel::channel {

// Three byte planes interleaved (r g b r g b ...) with vector shuffles, where the CPU has them:
// the first pixels of width, 16 at a time. Returns how many it did (a multiple of 16, or 0);
// the caller does the rest. Writes nothing past 3 bytes a pixel done.
std::uint64_t interleave_3_bytes_vector(const unsigned char* r, const unsigned char* g,
                                        const unsigned char* b, unsigned char* out,
                                        std::uint64_t width);

using Interleave3Bytes = std::uint64_t (*)(const unsigned char* r, const unsigned char* g,
                                           const unsigned char* b, unsigned char* out,
                                           std::uint64_t width);

// Each vector build of the interleave above, null where the CPU lacks what it needs; the
// widest one the CPU runs is the one interleave_3_bytes_vector() takes.
struct Interleave3BytesPaths {
    Interleave3Bytes ssse3 = nullptr;
    Interleave3Bytes avx2 = nullptr;
    // 32 pixels a step by byte permutes across two whole 256-bit registers (AVX-512 VBMI),
    // half the operations of the AVX2 build's in-lane shuffles.
    Interleave3Bytes avx512_vbmi = nullptr;
};

Interleave3BytesPaths interleave_3_bytes_paths();

}  // namespace kel::channel
