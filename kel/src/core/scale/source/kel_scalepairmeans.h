#pragma once

// The 2 x 2 means of a reduction by 2 of unsigned 8-bit rows, with AVX2 where the CPU has it.
// Each returns how many of the first count output pixels it did (0 without AVX2); the caller
// does the rest.

#include <cstdint>

namespace kel {

// One channel, 32 pixels a step: pixel i is (a[2i] + a[2i + 1] + b[2i] + b[2i + 1] + 2) >> 2.
std::uint64_t kel_scale_pair_means_vector(const unsigned char* a, const unsigned char* b,
                                          std::uint64_t count, unsigned char* out);

// Three channels, eight pixels a step: output sample c of pixel i is
// (a[6i + c] + a[6i + c + 3] + b[6i + c] + b[6i + c + 3] + 2) >> 2. Reads only inside the
// row_samples samples of a and b.
std::uint64_t kel_scale_pixel_pair_means_vector(const unsigned char* a, const unsigned char* b,
                                                std::uint64_t row_samples, std::uint64_t count,
                                                unsigned char* out);

}  // namespace kel
