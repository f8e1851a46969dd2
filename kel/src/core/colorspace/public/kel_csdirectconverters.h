#pragma once

// Direct double converters between device colour types, without CIE XYZ. Every value is
// normalised to 0 ... 1 except the L*a*b* side of the ITU-Lab converters (L* 0 ... 100, a* and
// b* signed).

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"

namespace kel {

template <class D>
class Gray2rgbDEC;
template <class D>
class Rgb2grayDEC;
template <class D>
class Ycbcr2srgbDEC;
template <class D>
class Rgb2ycbcrDEC;
template <class D>
class Rgb2cmyDEC;
template <class D>
class Cmyk2rgbDEC;
template <class D>
class Rgb2cmykDEC;
template <class D>
class Rgb2hslDEC;
template <class D>
class Hsl2rgbDEC;
template <class D, class T>
class Itulab2cielabDEC;
template <class D, class T>
class Cielab2itulabDEC;

// R = G = B = gray.
template <>
class Gray2rgbDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Gray2rgbDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// The gray weights of sRGB, clipped.
template <>
class Rgb2grayDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Rgb2grayDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

template <>
class Ycbcr2srgbDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Ycbcr2srgbDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

template <>
class Rgb2ycbcrDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Rgb2ycbcrDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// Each value becomes 1 - value, unclipped; serves CMY to RGB as well.
template <>
class Rgb2cmyDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Rgb2cmyDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

template <>
class Cmyk2rgbDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Cmyk2rgbDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// Full black generation: K is the smallest of C, M, Y.
template <>
class Rgb2cmykDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Rgb2cmykDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// H, S, L each in 0 ... 1, H = 1 being 360 degrees.
template <>
class Rgb2hslDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Rgb2hslDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// The hue is taken in whole degrees.
template <>
class Hsl2rgbDEC<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Hsl2rgbDEC(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// ITU-Lab of a plan of sample type T (unsigned char or unsigned short) to L*a*b* units; T only
// chooses the offsets that put the neutral a and b at the samples 128 and 96 (8 bits) or 32768
// and 24576 (16 bits).
template <class T>
class Itulab2cielabDEC<double, T> final : public KEL_CsPointConverter<double> {
public:
    explicit Itulab2cielabDEC(KEL_Manager& manager);
    void convert(const double* src, double* dst) const override;

private:
    double offsets_[3];
};

template <class T>
class Cielab2itulabDEC<double, T> final : public KEL_CsPointConverter<double> {
public:
    explicit Cielab2itulabDEC(KEL_Manager& manager);
    void convert(const double* src, double* dst) const override;

private:
    double offsets_[3];
};

}  // namespace kel
