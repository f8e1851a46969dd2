#pragma once

// The integer converters of the plan's complement and grid tables, on 8-bit (T = unsigned char)
// or 16-bit (T = unsigned short) samples; max_ is 255 or 65535.

#include <algorithm>

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"

namespace kel {

template <class T>
class Gray2grayrevINT final : public KEL_CsPointConverter<T> {
public:
    explicit Gray2grayrevINT(KEL_Manager& manager) : KEL_CsPointConverter<T>(manager) {}
    void convert(const T* src, T* dst) const override { dst[0] = static_cast<T>(~src[0]); }
};

template <class T>
class Rgb2cmyINT final : public KEL_CsPointConverter<T> {
public:
    explicit Rgb2cmyINT(KEL_Manager& manager) : KEL_CsPointConverter<T>(manager) {}
    void convert(const T* src, T* dst) const override {
        const T r = src[0], g = src[1], b = src[2];
        dst[0] = static_cast<T>(~r);
        dst[1] = static_cast<T>(~g);
        dst[2] = static_cast<T>(~b);
    }
};

// Full black generation; black gives (0, 0, 0, max_).
template <class T>
class Rgb2cmykINT final : public KEL_CsPointConverter<T> {
public:
    explicit Rgb2cmykINT(KEL_Manager& manager) : KEL_CsPointConverter<T>(manager) {}
    void convert(const T* src, T* dst) const override {
        const T c = static_cast<T>(~src[0]), m = static_cast<T>(~src[1]),
                y = static_cast<T>(~src[2]);
        const T k = std::min({c, m, y});
        if (k == this->max_) {
            dst[0] = dst[1] = dst[2] = 0;
        } else {
            dst[0] = static_cast<T>(c - k);
            dst[1] = static_cast<T>(m - k);
            dst[2] = static_cast<T>(y - k);
        }
        dst[3] = k;
    }
};

// Each colour sample plus black, clipped to max_ in a wider integer, subtracted from max_.
template <class T>
class Cmyk2rgbINT final : public KEL_CsPointConverter<T> {
public:
    explicit Cmyk2rgbINT(KEL_Manager& manager) : KEL_CsPointConverter<T>(manager) {}
    void convert(const T* src, T* dst) const override {
        const unsigned long max = this->max_;
        const unsigned long c = src[0], m = src[1], y = src[2], k = src[3];
        dst[0] = static_cast<T>(max - std::min(max, c + k));
        dst[1] = static_cast<T>(max - std::min(max, m + k));
        dst[2] = static_cast<T>(max - std::min(max, y + k));
    }
};

}  // namespace kel
