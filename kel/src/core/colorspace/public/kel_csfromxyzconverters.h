/*
 * Turns XYZ values into device or Lab values, mostly by chaining two converters. Xyz2srgb is the
 * first stage for gray, YCbCr, HSL, CMY and CMYK, and Xyz2cielab is the first stage for ITU-Lab;
 * KEL_CsComposite passes the intermediate values through its own array. Xyz2grayrev and Xyz2icclab
 * instead hold their inner converter as a member and define convert() themselves. A change to
 * either base converter therefore reaches every type built on it.
 */
#pragma once

// Double converters from CIE XYZ (white 0.9643, 1, 0.8251) to each colour type, results
// normalised to 0 ... 1; Xyz2cielab alone gives L*a*b* units. Each reads its three XYZ values
// before it writes, as the plan converts four-channel sources in one array.

#include "kel/src/core/colorspace/public/kel_cscomposite.h"
#include "kel/src/core/colorspace/public/kel_csdirectconverters.h"

namespace kel {

// The primary templates are only declared, so naming one with a D other than double does not give
// a usable class.
template <class D>
class Xyz2srgb;
template <class D>
class Xyz2gray;
template <class D>
class Xyz2grayrev;
template <class D>
class Xyz2adobergb;
template <class D>
class Xyz2ycbcr;
template <class D>
class Xyz2lstar;
template <class D>
class Xyz2cielab;
template <class D>
class Xyz2icclab;
template <class D, class T>
class Xyz2itulab;
template <class D>
class Xyz2hsl;
template <class D>
class Xyz2cmy;
template <class D>
class Xyz2cmyk;

template <>
class Xyz2srgb<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2srgb(KEL_Manager& manager);
    void convert(const double* src, double* dst) const override;

private:
    // Neither member has a default here, so the constructor has to fill both before convert() is
    // called.
    double exponent_;
    double matrix_[9];  // rows R, G, B; columns X, Y, Z
};

// convert() comes from the composite: XYZ to sRGB first, then the weighted sum of the three
// channels.
template <>
class Xyz2gray<double> final : public KEL_CsComposite<Xyz2srgb<double>, Rgb2grayDEC<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

template <>
class Xyz2grayrev<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2grayrev(KEL_Manager& manager)
        : KEL_CsPointConverter<double>(manager), gray_(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    Xyz2gray<double> gray_;
};

template <>
class Xyz2adobergb<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2adobergb(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    double exponent_ = 0.45454545454545453;  // 1 / 2.2
};

template <>
class Xyz2ycbcr<double> final : public KEL_CsComposite<Xyz2srgb<double>, Rgb2ycbcrDEC<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

// Reads Y alone; unclipped.
template <>
class Xyz2lstar<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2lstar(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    double exponent_ = 0.3333333333333333;  // 1 / 3
};

// To L*a*b* units; unclipped.
template <>
class Xyz2cielab<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2cielab(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    double exponent_ = 0.3333333333333333;  // 1 / 3
};

// L / 100, a* / 255 + 128/255, b* / 255 + 128/255; unclipped.
template <>
class Xyz2icclab<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Xyz2icclab(KEL_Manager& manager)
        : KEL_CsPointConverter<double>(manager), cielab_(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    Xyz2cielab<double> cielab_;
    // Puts neutral a* and b* at 128 of 255. An a* of -128 maps to 0 and 127 maps to 1, while -140
    // gives about -0.047, as nothing is clipped.
    double ab_offset_ = 0.5019607843137255;  // 128 / 255
};

// Both stages work in double; T only selects the offsets of the second one. The base has to be
// written out in full below because it depends on T.
template <class T>
class Xyz2itulab<double, T> final
    : public KEL_CsComposite<Xyz2cielab<double>, Cielab2itulabDEC<double, T>> {
public:
    using KEL_CsComposite<Xyz2cielab<double>, Cielab2itulabDEC<double, T>>::KEL_CsComposite;
};

// The hue is a fraction of a turn, so 120 degrees comes out as 1/3.
template <>
class Xyz2hsl<double> final : public KEL_CsComposite<Xyz2srgb<double>, Rgb2hslDEC<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

// The second stage takes 1 - value, so an sRGB value of 0.25 becomes 0.75.
template <>
class Xyz2cmy<double> final : public KEL_CsComposite<Xyz2srgb<double>, Rgb2cmyDEC<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

// Writes four values from three, so dst needs room for four. For sRGB (0.2, 0.5, 0.6) the
// complements are 0.8, 0.5 and 0.4, which makes K 0.4.
template <>
class Xyz2cmyk<double> final : public KEL_CsComposite<Xyz2srgb<double>, Rgb2cmykDEC<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

}  // namespace kel
