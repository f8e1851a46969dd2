#pragma once

// The integer converters between s_rgb and hsl on 8-bit (T = unsigned char) or 16-bit
// (T = unsigned short) samples, over the double converters.

#include "kel/src/core/colorspace/public/kel_csdirectconverters.h"
#include "kel/src/core/colorspace/public/kel_cspointconverter.h"

namespace kel {

// Samples scaled to 0 ... 1, converted by Inner, scaled back, clamped and rounded half up.
template <class T, class Inner>
class KEL_CsScaledConverter : public KEL_CsPointConverter<T> {
public:
    explicit KEL_CsScaledConverter(KEL_Manager& manager)
        : KEL_CsPointConverter<T>(manager), inner_(manager) {}

    void convert(const T* src, T* dst) const final {
        const double max = this->max_;
        const double in[3] = {src[0] / max, src[1] / max, src[2] / max};
        double out[3];
        inner_.convert(in, out);
        for (int i = 0; i < 3; ++i) {
            const double v = max * out[i];
            dst[i] = v < 0 ? T(0) : v > max ? this->max_ : static_cast<T>(v + 0.5);
        }
    }

private:
    Inner inner_;
};

template <class T, class D>
class Rgb2hslINT;
template <class T, class D>
class Hsl2rgbINT;

template <class T>
class Rgb2hslINT<T, double> final : public KEL_CsScaledConverter<T, Rgb2hslDEC<double>> {
public:
    explicit Rgb2hslINT(KEL_Manager& manager)
        : KEL_CsScaledConverter<T, Rgb2hslDEC<double>>(manager) {}
};

template <class T>
class Hsl2rgbINT<T, double> final : public KEL_CsScaledConverter<T, Hsl2rgbDEC<double>> {
public:
    explicit Hsl2rgbINT(KEL_Manager& manager)
        : KEL_CsScaledConverter<T, Hsl2rgbDEC<double>>(manager) {}
};

}  // namespace kel
