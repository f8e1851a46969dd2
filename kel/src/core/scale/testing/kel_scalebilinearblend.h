#pragma once

// Test only: the scalar four-sample blends the vector bilinear reductions must match.

#include <cstdint>

#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel::scale_test {

// One channel nests the blends in 64 bits.
inline unsigned char nested_blend(unsigned char a0, unsigned char a1, unsigned char b0,
                                  unsigned char b1, long fx, long fy) {
    using Fixed = KEL_FixedRealImpl<long, 24ul>;
    const long v = ((long{b0} - a0) << 24) + fx * (long{b1} - b0 - a1 + a0);
    const long x = (long{a0} << 24) + fx * (long{a1} - a0) + ((v * fy) >> 24);
    return static_cast<unsigned char>(Fixed::round_unsigned(x));
}

// Three channels: the four weights from the fractions, summed in 32 bits.
inline unsigned char weighted_blend(unsigned char a0, unsigned char a1, unsigned char b0,
                                    unsigned char b1, long fx, long fy) {
    using Fixed = KEL_FixedRealImpl<long, 24ul>;
    const long w11 = (Fixed::from_raw(fx) * Fixed::from_raw(fy)).raw();
    const auto u = [](long v) { return static_cast<std::uint32_t>(v); };
    const std::uint32_t sum =
        u(Fixed::one - fy - fx + w11) * a0 + u(fx - w11) * a1 + u(fy - w11) * b0 + u(w11) * b1;
    return static_cast<unsigned char>((sum + static_cast<std::uint32_t>(Fixed::half)) >> 24);
}

}  // namespace kel::scale_test
