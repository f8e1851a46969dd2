/*
 * Swaps byte order within samples, with direct cases for widths 2, 4 and 8 and a general loop for
 * the rest. Bytes after the last whole sample stay as they are.
 */
#pragma once

#include <cstdint>

namespace kel {

// Reverses the bytes of every sample of width bytes in place (n a multiple of width).
inline void kel_reverse_samples(unsigned char* p, unsigned long n, unsigned width) {
    switch (width) {
        case 2:
            for (unsigned long i = 0; i + 1 < n; i += 2) {
                const unsigned char t = p[i];
                p[i] = p[i + 1];
                p[i + 1] = t;
            }
            return;
        case 4:
            // Adding to i rather than subtracting from the unsigned n avoids wrapping when n is
            // below 3.
            for (unsigned long i = 0; i + 3 < n; i += 4) {
                std::uint32_t v;
                // Copying through a local lets p have any alignment.
                __builtin_memcpy(&v, p + i, 4);
                v = __builtin_bswap32(v);
                __builtin_memcpy(p + i, &v, 4);
            }
            return;
        case 8:
            for (unsigned long i = 0; i + 7 < n; i += 8) {
                std::uint64_t v;
                __builtin_memcpy(&v, p + i, 8);
                v = __builtin_bswap64(v);
                __builtin_memcpy(p + i, &v, 8);
            }
            return;
        default:
            // Width 1 has nothing to swap, and width 0 would never advance the loop below.
            if (width < 2) {
                return;
            }
            for (unsigned long i = 0; i + width <= n; i += width) {
                // Swaps inwards from both ends: for width 3 the outer bytes trade places and the
                // middle one stays.
                for (unsigned a = 0, b = width - 1; a < b; ++a, --b) {
                    const unsigned char t = p[i + a];
                    p[i + a] = p[i + b];
                    p[i + b] = t;
                }
            }
    }
}

}  // namespace kel
