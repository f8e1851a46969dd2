#pragma once

// The one-pass bilinear reduction of unsigned 8-bit rows of one or three channels in 24-bit
// fixed point, eight pixels a step with AVX2 where the CPU has it, as the pass's scalar loops
// compute it; o = offsets[i], fx = fractions[i]. Three channels: output sample c of pixel i is
// (w00 a[o + c] + w10 a[o + c + 3] + w01 b[o + c] + w11 b[o + c + 3] + 2^23) >> 24 in 32 bits,
// with w11 = floor(fx fy / 2^24), w10 = fx - w11, w01 = fy - w11, w00 = 2^24 - fy - fx + w11.
// One channel, the nested form in 64 bits: v = (b0 - a0) 2^24 + fx (b1 - b0 - a1 + a0), then
// pixel i is floor((a0 2^24 + fx (a1 - a0) + floor(v fy / 2^24) + 2^23) / 2^24), low byte.
// The fractions lie in 0 .. 2^24 and the offsets only grow. Returns how many of the first
// count pixels it did (0 without AVX2, for other channel counts, for fy outside 0 .. 2^24, or
// for rows of 2^31 samples or more); the caller does the rest. Reads only inside the
// row_samples samples of a and b.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_bilinear_bytes_vector(const unsigned char* a, const unsigned char* b,
                                              std::uint64_t row_samples,
                                              const std::uint64_t* offsets, const long* fractions,
                                              std::uint64_t count, std::uint64_t channels, long fy,
                                              unsigned char* out);

}  // namespace kel
