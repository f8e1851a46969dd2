/*
 * Declares the converters that take one pixel to CIE XYZ in double arithmetic. Some are composites
 * of a first step into RGB or L*a*b* and a second step, Srgb2xyz or Cielab2xyz; the others
 * implement convert() themselves, in two cases with a further converter as a member. The primary
 * templates are declared without a body, so only the specialisations for double can be
 * instantiated.
 */
#pragma once

// Double converters from each colour type to CIE XYZ (white 0.9643, 1, 0.8251). Inputs are
// normalised to 0 ... 1; Cielab2xyz alone takes L*a*b* units.

#include "kel/src/core/colorspace/public/kel_cscomposite.h"
#include "kel/src/core/colorspace/public/kel_csdirectconverters.h"

namespace kel {

template <class D>
class Srgb2xyz;
template <class D>
class Gray2xyz;
template <class D>
class Grayrev2xyz;
template <class D>
class Adobergb2xyz;
template <class D>
class Ycbcr2xyz;
template <class D>
class Lstar2xyz;
template <class D>
class Cielab2xyz;
template <class D>
class Icclab2xyz;
// T is the sample type of the plan, not of the values: convert() still takes and returns doubles.
template <class D, class T>
class Itulab2xyz;
template <class D>
class Hsl2xyz;
template <class D>
class Cmy2xyz;
template <class D>
class Cmyk2xyz;

template <>
class Srgb2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Srgb2xyz(KEL_Manager& manager);
    void convert(const double* src, double* dst) const override;

private:
    // Row-major, so the coefficients for Y are elements 3 to 5.
    double matrix_[9];  // rows X, Y, Z; columns R, G, B
};

template <>
class Gray2xyz<double> final : public KEL_CsComposite<Gray2rgbDEC<double>, Srgb2xyz<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

template <>
class Grayrev2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Grayrev2xyz(KEL_Manager& manager)
        : KEL_CsPointConverter<double>(manager), gray_(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    Gray2xyz<double> gray_;
};

template <>
class Adobergb2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Adobergb2xyz(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

template <>
class Ycbcr2xyz<double> final : public KEL_CsComposite<Ycbcr2srgbDEC<double>, Srgb2xyz<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

template <>
class Lstar2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Lstar2xyz(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// From L*a*b* units; unclipped.
template <>
class Cielab2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Cielab2xyz(KEL_Manager& manager) : KEL_CsPointConverter<double>(manager) {}
    void convert(const double* src, double* dst) const override;
};

// a and b are 128/255 when neutral, at 8 and 16 bits alike.
template <>
class Icclab2xyz<double> final : public KEL_CsPointConverter<double> {
public:
    explicit Icclab2xyz(KEL_Manager& manager)
        : KEL_CsPointConverter<double>(manager), cielab_(manager) {}
    void convert(const double* src, double* dst) const override;

private:
    // Takes L*a*b* units, so the normalised input has to be rescaled before it gets here: a
    // neutral a of 128/255 must arrive as 0.
    Cielab2xyz<double> cielab_;
};

// A partial specialisation, open in T. Because the base depends on T, the using-declaration must
// spell it out in full, where the other composites can use the bare name KEL_CsComposite.
template <class T>
class Itulab2xyz<double, T> final
    : public KEL_CsComposite<Itulab2cielabDEC<double, T>, Cielab2xyz<double>> {
public:
    using KEL_CsComposite<Itulab2cielabDEC<double, T>, Cielab2xyz<double>>::KEL_CsComposite;
};

template <>
class Hsl2xyz<double> final : public KEL_CsComposite<Hsl2rgbDEC<double>, Srgb2xyz<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

// The rgb-to-cmy step serves here in the opposite direction. That holds as long as it is a plain
// complement, which undoes itself: 0.2 gives 0.8, and 0.8 gives 0.2.
template <>
class Cmy2xyz<double> final : public KEL_CsComposite<Rgb2cmyDEC<double>, Srgb2xyz<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

template <>
class Cmyk2xyz<double> final : public KEL_CsComposite<Cmyk2rgbDEC<double>, Srgb2xyz<double>> {
public:
    using KEL_CsComposite::KEL_CsComposite;
};

}  // namespace kel
