#pragma once

// Writing upsampled pixel pairs Y0 Cb Cr Y1 Cb Cr, shared by the upsampling engines.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kel::upsample {

// The pair as six byte stores: safe at the very end of a row.
inline void put_pair(unsigned char* at, unsigned char y0, unsigned char y1,
                     const unsigned char* cbcr) {
    at[0] = y0;
    at[1] = cbcr[0];
    at[2] = cbcr[1];
    at[3] = y1;
    at[4] = cbcr[0];
    at[5] = cbcr[1];
}

// The pair as one 8-byte store whose last two bytes the next pair overwrites: at least two
// bytes must follow the pair in the row.
inline void put_pair_over(unsigned char* at, unsigned char y0, unsigned char y1,
                          const unsigned char* cbcr) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t chroma = cbcr[0] | std::uint64_t{cbcr[1]} << 8;
        const std::uint64_t v = y0 | chroma << 8 | std::uint64_t{y1} << 24 | chroma << 32;
        std::memcpy(at, &v, 8);
    } else {
        put_pair(at, y0, y1, cbcr);
    }
}

}  // namespace kel::upsample
