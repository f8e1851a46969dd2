// YCbCr-to-RGB conversion of decoded samples.
#include "kel/src/core/qvjpeg/source/qvjpeg_color_mcu.h"

#include <algorithm>

namespace qvjpeg {

// 1.402, -0.34414, -0.71414 and 1.772 in 16 fraction bits, each sum rounded once.
QVJPEG_VECTOR_CLONES void ycc_samples_to_rgb(std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                                             std::uint64_t n) {
    constexpr std::int32_t kCrToR = 91881, kCbToG = -22554, kCrToG = -46802, kCbToB = 116130;
    // Added before the arithmetic shift, this rounds to the nearest integer for negative sums as
    // well.
    constexpr std::int32_t kHalf = 1 << 15;
    const auto sample = [](std::int32_t v) {
        return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        // All three samples are read before any is written, since the results replace them in
        // place. With Y 100, Cb 128 and Cr 228, v is 100 and the pixel becomes 240, 29, 100.
        const std::int32_t l = y[i], u = cb[i] - 128, v = cr[i] - 128;
        y[i] = sample(l + ((kCrToR * v + kHalf) >> 16));
        cb[i] = sample(l + ((kCbToG * u + kCrToG * v + kHalf) >> 16));
        cr[i] = sample(l + ((kCbToB * u + kHalf) >> 16));
    }
}

}  // namespace qvjpeg
