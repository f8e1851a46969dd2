#pragma once

#include <cstdint>

namespace kel::channel {

// Three byte planes interleaved (r g b r g b ...) with vector shuffles, where the CPU has them:
// the first pixels of width, 16 at a time. Returns how many it did (a multiple of 16, or 0);
// the caller does the rest. Writes nothing past 3 bytes a pixel done.
std::uint64_t interleave_3_bytes_vector(const unsigned char* r, const unsigned char* g,
                                        const unsigned char* b, unsigned char* out,
                                        std::uint64_t width);

}  // namespace kel::channel
