#pragma once

// The transfer functions and constants shared by the point converters.

#include <cmath>

#include "kel/src/core/colorspace/public/kel_csparameter.h"

namespace kel::cs_curves {

// The white of every XYZ value: Xw, 1, Zw.
inline constexpr double white_x = 0.9643;
inline constexpr double white_z = 0.8251;

inline constexpr double double_epsilon = 2.220446049250313e-16;
inline constexpr double four_29ths = 0.13793103448275862;
inline constexpr double six_29ths = 0.20689655172413793;

inline double clip01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double at_most_1(double v) { return v > 1 ? 1 : v; }

// sRGB-encoded channel value to linear light.
inline double srgb_decode(double x) {
    const double linear = x <= 0.0392768 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    return at_most_1(linear);
}

// Linear light (already clipped to 0 ... 1) to an sRGB-encoded channel value.
inline double srgb_encode(double v, double exponent) {
    return at_most_1(v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, exponent) - 0.055);
}

// The L*a*b* function f and its inverse g.
inline double lab_f(double t, double exponent) {
    return t > KEL_CsParameter::itulab_contact_p_ ? std::pow(t, exponent)
                                                  : t * KEL_CsParameter::itulab_slope_ + four_29ths;
}
inline double lab_g(double t) {
    return t > six_29ths ? t * t * t : (t - four_29ths) / KEL_CsParameter::itulab_slope_;
}

// out = m (3 x 3, row-major) times v.
inline void multiply3(const double* m, const double* v, double* out) {
    const double a = v[0], b = v[1], c = v[2];
    out[0] = m[0] * a + m[1] * b + m[2] * c;
    out[1] = m[3] * a + m[4] * b + m[5] * c;
    out[2] = m[6] * a + m[7] * b + m[8] * c;
}

}  // namespace kel::cs_curves
