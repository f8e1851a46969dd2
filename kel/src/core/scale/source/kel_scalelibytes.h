#pragma once

// Linear interpolation of unsigned 8-bit rows of one or three channels in 24-bit fixed point,
// eight pixels a step with AVX2 where the CPU has it (one channel sixteen a step with AVX-512
// VBMI first): output sample c of pixel i is
// (row[o + c] x (2^24 - w) + row[o + c + channels] x w + 2^23) >> 24 in 32 bits, where
// positions[i] holds o above its low 24 bits and w in them, as the row pass's scalar loop
// computes it. Returns how many of the first count pixels it did (0 without AVX2, for other
// channel counts, or for a row of 2^31 samples or more); the caller does the rest. Reads
// only inside the row_samples samples of row.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_li_bytes_vector(const unsigned char* row, std::uint64_t row_samples,
                                        const long* positions, std::uint64_t count,
                                        std::uint64_t channels, unsigned char* out);

// Each loop alone, for the tests: it does what it can of the first count pixels and returns how
// many, as above; null where the processor lacks it. The AVX-512 VBMI loop takes one channel.
using LinearBytesLoop = std::uint64_t (*)(const unsigned char* row, std::uint64_t row_samples,
                                          const long* positions, std::uint64_t count,
                                          std::uint64_t channels, unsigned char* out);
struct LinearBytesLoops {
    LinearBytesLoop avx2;
    LinearBytesLoop avx512_vbmi;
};
LinearBytesLoops kel_scale_li_bytes_loops();

}  // namespace kel
