#pragma once

#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"

// The split coefficients as the 16-bit pairs that the vector loops multiply-add.
namespace kel::colormatrix_rows {

// Two 16-bit values as the pair a multiply-add takes.
inline int pair(int first, int second) {
    return static_cast<int>(static_cast<std::uint16_t>(first) |
                            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16));
}

// The coefficients again split for the AVX2 and AVX-512 loops, at 2^16 with a signed low part:
// raw = high * 2^16 + low with -2^15 <= low < 2^15. The pixel's constant, with the rounding of the
// final shift, rides in the pair (s2, unit) of both sums when it is a multiple of unit whose
// halves fit 16 bits; otherwise unit is 1 and the high half is added on its own.
struct Pairs16 {
    int high01[3], high2[3], low01[3], low2[3], offset[3];
    int unit;
    bool folded;

    explicit Pairs16(const Split8& k) {
        long constant[3];
        int zeros = 14;
        for (int i = 0; i < 3; ++i) {
            constant[i] = long{k.offset_high[i]} * 32768 + k.offset_low[i];
            const int bits =
                constant[i] == 0 ? 14 : __builtin_ctzl(static_cast<unsigned long>(constant[i]));
            zeros = bits < zeros ? bits : zeros;
        }
        folded = true;
        for (const long c : constant) {
            const long high = high_half(c >> zeros);
            folded = folded && high >= -32768 && high <= 32767;
        }
        unit = folded ? 1 << zeros : 1;
        for (int i = 0; i < 3; ++i) {
            long m[3];
            for (int j = 0; j < 3; ++j) {
                m[j] = long{k.high[3 * i + j]} * 32768 + k.low[3 * i + j];
            }
            const long scaled = constant[i] / unit;
            high01[i] = pair(int(high_half(m[0])), int(high_half(m[1])));
            low01[i] = pair(int(low_half(m[0])), int(low_half(m[1])));
            high2[i] = pair(int(high_half(m[2])), folded ? int(high_half(scaled)) : 0);
            low2[i] = pair(int(low_half(m[2])), int(low_half(scaled)));
            offset[i] = folded ? 0 : int(high_half(scaled));
        }
    }

    static long low_half(long v) { return static_cast<std::int16_t>(v & 0xFFFF); }
    static long high_half(long v) { return (v - low_half(v)) / 65536; }
};

}  // namespace kel::colormatrix_rows
