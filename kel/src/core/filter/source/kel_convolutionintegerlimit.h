#pragma once

#include <cstdint>

#include "kel/src/core/filter/source/kel_convolutionintegerrows.h"

namespace kel::convolution_rows {

// An integer sum S stands for the value S x 2^-shift. The engines clamp the value (or limit
// its magnitude) to [0, 255] and add one half before truncating: on S that is clamping to
// [0, 255 x 2^shift], adding 2^(shift - 1) and shifting right. The top is kept within 32 bits;
// no sum reaches it then (integer_numerators sees to that).
struct Limit {
    std::int32_t top;
    std::int32_t half;
    int shift;
    bool absolute;

    explicit Limit(const IntegerKernel& kernel)
        : top(static_cast<std::int32_t>(kernel.shift < 24 ? 255L << kernel.shift : 0x7FFFFFFFL)),
          half(static_cast<std::int32_t>((1L << kernel.shift) >> 1)),
          shift(static_cast<int>(kernel.shift)),
          absolute(kernel.absolute) {}

    unsigned char sample(std::int32_t sum) const {
        std::int32_t s = absolute && sum < 0 ? -sum : sum;
        s = s < 0 ? 0 : s > top ? top : s;
        return static_cast<unsigned char>((s + half) >> shift);
    }
};

}  // namespace kel::convolution_rows
