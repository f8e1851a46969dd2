#pragma once

// The 2 x 2 means of a reduction by 2 of unsigned 8-bit rows of three channels, eight output
// pixels a step with AVX2 where the CPU has it: output sample c of pixel i is
// (a[6i + c] + a[6i + c + 3] + b[6i + c] + b[6i + c + 3] + 2) >> 2. Returns how many of the
// first count pixels it did (0 without AVX2); the caller does the rest. Reads only inside the
// row_samples samples of a and b.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_pixel_pair_means_vector(const unsigned char* a, const unsigned char* b,
                                                std::uint64_t row_samples, std::uint64_t count,
                                                unsigned char* out);

}  // namespace kel
