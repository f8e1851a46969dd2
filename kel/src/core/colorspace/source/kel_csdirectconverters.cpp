/*
 * Converts single points directly between device colour models, and between ITU-Lab and L*a*b*,
 * without passing through XYZ. Values are doubles, nominally 0 to 1 except for L*a*b*. Each
 * convert finishes reading src before its first write to dst, so both may be the same array; keep
 * that order when editing. The ITU-Lab pair depends on the sample type only through the offsets
 * its constructors copy.
 */
#include "kel/src/core/colorspace/public/kel_csdirectconverters.h"

#include <algorithm>
#include <cmath>

#include "kel/src/core/colorspace/public/kel_csparameter.h"
#include "kel/src/core/colorspace/source/kel_cscurves.h"

namespace kel {

using cs_curves::clip01;
using cs_curves::double_epsilon;

void Gray2rgbDEC<double>::convert(const double* src, double* dst) const {
    const double gray = src[0];
    dst[0] = dst[1] = dst[2] = gray;
}

void Rgb2grayDEC<double>::convert(const double* src, double* dst) const {
    const double* w = KEL_CsParameter::mtx_srgb2gray_;
    dst[0] = clip01(w[0] * src[0] + w[1] * src[1] + w[2] * src[2]);
}

void Ycbcr2srgbDEC<double>::convert(const double* src, double* dst) const {
    // Chroma is stored around 0.5, so 0.5 is taken off first; with both at 0.5 all three outputs
    // equal y.
    const double y = src[0], cb = src[1] - 0.5, cr = src[2] - 0.5;
    dst[0] = clip01(y + 1.402 * cr);
    dst[1] = clip01(y - 0.3441 * cb - 0.7141 * cr);
    dst[2] = clip01(y + 1.772 * cb);
}

void Rgb2ycbcrDEC<double>::convert(const double* src, double* dst) const {
    const double* m = KEL_CsParameter::mtx_rgb2ycbcr_;
    const double r = src[0], g = src[1], b = src[2];
    dst[0] = clip01(m[0] * r + m[1] * g + m[2] * b);
    // The chroma rows give values around 0; adding 0.5 moves them into the range that
    // Ycbcr2srgbDEC expects.
    dst[1] = clip01(m[3] * r + m[4] * g + m[5] * b + 0.5);
    dst[2] = clip01(m[6] * r + m[7] * g + m[8] * b + 0.5);
}

void Rgb2cmyDEC<double>::convert(const double* src, double* dst) const {
    const double a = src[0], b = src[1], c = src[2];
    dst[0] = 1 - a;
    dst[1] = 1 - b;
    dst[2] = 1 - c;
}

void Cmyk2rgbDEC<double>::convert(const double* src, double* dst) const {
    const double c = src[0], m = src[1], y = src[2], k = src[3];
    // Ink and black add up to full coverage at most: c 0.7 with k 0.4 is held at 1, so red is 0
    // and not -0.1.
    dst[0] = 1 - std::min(1.0, c + k);
    dst[1] = 1 - std::min(1.0, m + k);
    dst[2] = 1 - std::min(1.0, y + k);
}

void Rgb2cmykDEC<double>::convert(const double* src, double* dst) const {
    const double c = 1 - src[0], m = 1 - src[1], y = 1 - src[2];
    // Black takes the whole part common to the three inks. The rest is not divided by 1 - k, which
    // is why Cmyk2rgbDEC can undo it by plain addition: RGB 0.2, 0.6, 0.8 gives CMYK 0.6, 0.2, 0,
    // 0.2.
    const double k = std::min({c, m, y});
    if (std::abs(1 - k) <= double_epsilon) {
        dst[0] = dst[1] = dst[2] = 0;
    } else {
        dst[0] = c - k;
        dst[1] = m - k;
        dst[2] = y - k;
    }
    dst[3] = k;
}

void Rgb2hslDEC<double>::convert(const double* src, double* dst) const {
    const double r = src[0], g = src[1], b = src[2];
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) * 0.5;
    const double d = max - min;
    double h = 0, s = 0;
    // A gray has no hue, and dividing by its spread d would fail, so hue and saturation remain 0.
    if (std::abs(d) > double_epsilon) {
        s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
        double sector = 0;
        // The largest channel picks the third of the colour circle; on a tie red goes before
        // green. RGB 0.2, 0.6, 1 has d 0.8 and blue largest: -0.4 / 0.8 + 4 = 3.5, that is 210
        // degrees.
        if (std::abs(max - r) <= double_epsilon) {
            sector = (g - b) / d;
        } else if (std::abs(max - g) <= double_epsilon) {
            sector = (b - r) / d + 2;
        } else {
            sector = (r - g) / d + 4;
        }
        double degrees = 60 * sector;
        // Only the red case can be negative, when blue exceeds green: RGB 1, 0, 0.5 gives -30,
        // which becomes 330.
        if (degrees < 0) {
            degrees += 360;
        }
        h = degrees / 360;
    }
    dst[0] = clip01(h);
    dst[1] = clip01(s);
    dst[2] = clip01(l);
}

namespace {

// One channel of HSL to RGB at the shifted hue k (whole degrees, 0 ... 359).
double hsl_channel(double m1, double m2, int k) {
    // Over the circle a channel rises for 60 degrees, stays at m2 for 120, falls for 60 and rests
    // at m1.
    if (k < 60) {
        return m1 + (m2 - m1) * k / 60;
    }
    if (k < 180) {
        return m2;
    }
    if (k < 240) {
        return m1 + (m2 - m1) * (240 - k) / 60;
    }
    return m1;
}

// One turn is enough, because the callers pass only -120 to 480.
int wrap_degrees(int k) {
    if (k >= 360) {
        return k - 360;
    }
    return k < 0 ? k + 360 : k;
}

}  // namespace

void Hsl2rgbDEC<double>::convert(const double* src, double* dst) const {
    const double h = src[0], s = src[1], l = src[2];
    if (s == 0) {
        dst[0] = dst[1] = dst[2] = clip01(l);
        return;
    }
    // m2 and m1 are the highest and lowest channel values, placed evenly around l: s 1 and l 0.5
    // give 1 and 0.
    const double m2 = l < 0.5 ? l * (1 + s) : s + (1 - s) * l;
    const double m1 = 2 * l - m2;
    const double degrees = 360 * h;
    int hue = 0;
    // The hue is held to 0 ... 360 before the cast, so the conversion to int stays in range. A
    // result of 360 wraps to the same colour as 0.
    if (degrees > 360) {
        hue = 360;
    } else if (degrees >= 0) {
        hue = static_cast<int>(degrees + 0.5);
    }
    dst[0] = clip01(hsl_channel(m1, m2, wrap_degrees(hue + 120)));
    dst[1] = clip01(hsl_channel(m1, m2, wrap_degrees(hue)));
    dst[2] = clip01(hsl_channel(m1, m2, wrap_degrees(hue - 120)));
}

namespace {

// L*, a*, b* offsets of ITU-Lab to L*a*b*, and L, a, b offsets of L*a*b* to ITU-Lab.
template <class T>
struct ItulabOffsets;
// The offsets belong to the neutral codes 128 and 96 of 255: 170 * 128 / 255 = 85.333 and 200 * 96
// / 255 = 75.294. The two arrays must change together or the converters stop being inverses.
template <>
struct ItulabOffsets<unsigned char> {
    static constexpr double to_cielab[3] = {0, -85.33333333333333, -75.29411764705883};
    static constexpr double to_itulab[3] = {0, 0.5019607843137255, 0.3764705882352941};
};
// The same at 16 bits, with the neutral codes 32768 and 24576 of 65535.
template <>
struct ItulabOffsets<unsigned short> {
    static constexpr double to_cielab[3] = {0, -85.00129701686122, -75.00114442664226};
    static constexpr double to_itulab[3] = {0, 0.5000076295109483, 0.37500572213321126};
};

}  // namespace

template <class T>
Itulab2cielabDEC<double, T>::Itulab2cielabDEC(KEL_Manager& manager)
    : KEL_CsPointConverter<double>(manager),
      offsets_{ItulabOffsets<T>::to_cielab[0], ItulabOffsets<T>::to_cielab[1],
               ItulabOffsets<T>::to_cielab[2]} {}

template <class T>
void Itulab2cielabDEC<double, T>::convert(const double* src, double* dst) const {
    const double l = src[0], a = src[1], b = src[2];
    dst[0] = 100 * l + offsets_[0];
    dst[1] = 170 * a + offsets_[1];
    dst[2] = 200 * b + offsets_[2];
}

template <class T>
Cielab2itulabDEC<double, T>::Cielab2itulabDEC(KEL_Manager& manager)
    : KEL_CsPointConverter<double>(manager),
      offsets_{ItulabOffsets<T>::to_itulab[0], ItulabOffsets<T>::to_itulab[1],
               ItulabOffsets<T>::to_itulab[2]} {}

template <class T>
void Cielab2itulabDEC<double, T>::convert(const double* src, double* dst) const {
    const double l = src[0], a = src[1], b = src[2];
    dst[0] = l / 100 + offsets_[0];
    dst[1] = a / 170 + offsets_[1];
    dst[2] = b / 200 + offsets_[2];
}

// The templates are defined in this source, so the sample types in use are instantiated here;
// another type would first need its own ItulabOffsets.
template class Itulab2cielabDEC<double, unsigned char>;
template class Itulab2cielabDEC<double, unsigned short>;
template class Cielab2itulabDEC<double, unsigned char>;
template class Cielab2itulabDEC<double, unsigned short>;

}  // namespace kel
