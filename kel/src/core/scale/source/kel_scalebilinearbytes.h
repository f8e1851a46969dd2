#pragma once

// The one-pass bilinear reduction of unsigned 8-bit rows of three channels in 24-bit fixed
// point, eight pixels a step with AVX2 where the CPU has it. Output sample c of pixel i is
// (w00 a[o + c] + w10 a[o + c + 3] + w01 b[o + c] + w11 b[o + c + 3] + 2^23) >> 24 in 32 bits,
// with o = offsets[i], fx = fractions[i], w11 = floor(fx fy / 2^24), w10 = fx - w11,
// w01 = fy - w11 and w00 = 2^24 - fy - fx + w11, as the pass's scalar loop computes it.
// The fractions lie in 0 .. 2^24 and the offsets only grow. Returns how many of the first count
// pixels it did (0 without AVX2, for fy outside 0 .. 2^24, or for rows of 2^31 samples or
// more); the caller does the rest. Reads only inside the row_samples samples of a and b.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_bilinear_bytes_vector(const unsigned char* a, const unsigned char* b,
                                              std::uint64_t row_samples,
                                              const std::uint64_t* offsets, const long* fractions,
                                              std::uint64_t count, long fy, unsigned char* out);

}  // namespace kel
