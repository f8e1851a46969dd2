#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "kel/src/framework/base/public/kel_datatype.h"

namespace kel {

static_assert(std::is_signed_v<char>, "char is the signed 8-bit sample");

// Comparisons of scale and offset with 1 and 0 allow this much.
inline constexpr double kel_sample_tolerance = 2.220446049250313e-16;

// Whether x is a whole number within the tolerance (NaN and infinities are not).
inline bool kel_is_integral(double x) {
    const double r = std::fmod(x, 1.0);
    return std::fabs(r) <= kel_sample_tolerance || std::fabs(r - 1.0) <= kel_sample_tolerance ||
           std::fabs(r + 1.0) <= kel_sample_tolerance;
}

// The sample of type T that a double becomes: clamped to [lo, hi], integers rounded halves up
// (unsigned) or away from zero (signed), float rounded to nearest. A NaN becomes 0 in every
// integer type (no conversion of it is defined) and stays NaN in the floating types. Written
// as selects of values, without branches, so that row loops over it vectorise.
template <class T>
inline T kel_sample_from_double(double v, T lo = std::numeric_limits<T>::lowest(),
                                T hi = std::numeric_limits<T>::max()) {
    const double low = static_cast<double>(lo);
    const double high = static_cast<double>(hi);
    if constexpr (std::is_integral_v<T>) {
        const double a = v == v ? v : 0.0;
        const double b = a < low ? low : a;
        const double c = b > high ? high : b;
        // Through int where T fits in it: the conversion vector units have.
        using Via = std::conditional_t<(sizeof(T) < sizeof(int)) || std::is_signed_v<T>, int, T>;
        if constexpr (std::is_unsigned_v<T>) {
            return static_cast<T>(static_cast<Via>(c + 0.5));
        } else {
            return static_cast<T>(static_cast<Via>(c + (c >= 0 ? 0.5 : -0.5)));
        }
    } else {
        const double b = v < low ? low : v;
        return static_cast<T>(b > high ? high : b);
    }
}

// Calls fn with a zero of the sample type that (bits, type) selects: 8 and 16 bits give
// unsigned types for u_integer and signed ones otherwise; 32 bits unsigned int, int, or float
// for any other type; every other count double.
template <class Fn>
auto kel_with_sample_type(unsigned bits, const KEL_DataType* type, Fn&& fn) -> decltype(fn(0.0)) {
    const bool is_unsigned = type == KEL_DataType::u_integer_id;
    switch (bits) {
        case 8:
            return is_unsigned ? fn(static_cast<unsigned char>(0)) : fn(char{0});
        case 16:
            return is_unsigned ? fn(static_cast<unsigned short>(0)) : fn(short{0});
        case 32:
            if (is_unsigned) {
                return fn(0u);
            }
            return type == KEL_DataType::s_integer_id ? fn(0) : fn(0.0f);
        default:
            return fn(0.0);
    }
}

}  // namespace kel
