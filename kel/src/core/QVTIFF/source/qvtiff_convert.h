/*
 * Converts by the shortest route that fits the two types. Equal types are copied, integers are
 * cast, and doubles, like rationals on their way to a number, go through from_double.
 */
#pragma once

// Element conversions between the tag element types and the nine value types.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"

namespace qvtiff_convert {

// With an unsigned char type, a char of -1 would widen to 255 and not to 0xFFFFFFFF.
static_assert(std::is_signed_v<char>, "char values convert as signed");

template <class T>
inline constexpr bool kIsRational = std::is_same_v<T, QVTIFF_Rational_T<unsigned int> > ||
                                    std::is_same_v<T, QVTIFF_Rational_T<int> >;

// Truncation toward zero; NaN gives 0 and out-of-range values saturate.
template <class I>
I truncate_saturated(double x) {
    // A power of two is exact in a double, while the maximum of a 64-bit integer is not.
    constexpr double kLimit = -static_cast<double>(std::numeric_limits<I>::min());  // 2^(bits-1)
    if (std::isnan(x)) return 0;
    if (x >= kLimit) return std::numeric_limits<I>::max();
    if (x <= -kLimit - 1.0) return std::numeric_limits<I>::min();
    return static_cast<I>(x);
}

QVTIFF_Rational_T<unsigned int> approximate_unsigned(double x);

template <class R>
double rational_to_double(R r) {
    // The sign of the numerator plays no part: -3/0 gives DBL_MAX too.
    if (r.denominator == 0) return DBL_MAX;
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

template <class To>
To from_double(double x) {
    if constexpr (std::is_same_v<To, double>) {
        return x;
    } else if constexpr (std::is_same_v<To, QVTIFF_Rational_T<unsigned int> >) {
        return approximate_unsigned(x);
    } else if constexpr (std::is_same_v<To, QVTIFF_Rational_T<int> >) {
        QVTIFF_Rational_T<int> r{0, 1};
        r.set(x);
        return r;
    } else if constexpr (std::is_same_v<To, unsigned int>) {
        // 64 bits keep 4294967295.0 whole, where 32 signed bits would saturate at 2147483647.
        return static_cast<unsigned int>(truncate_saturated<std::int64_t>(x));
    } else {
        // Saturates at 32 bits first and then keeps the low bits: 70000.5 becomes 70000 and, as a
        // short, 4464.
        return static_cast<To>(truncate_saturated<std::int32_t>(x));
    }
}

template <class To, class From>
To convert(const From& value) {
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_same_v<From, double>) {
        return from_double<To>(value);
    } else if constexpr (kIsRational<From>) {
        if constexpr (kIsRational<To>) {
            using Part = decltype(To::numerator);
            // Words are copied without regard to value: -3/4 becomes 4294967293/4.
            return To{static_cast<Part>(value.numerator), static_cast<Part>(value.denominator)};
        } else {
            return from_double<To>(rational_to_double(value));
        }
    } else if constexpr (std::is_same_v<To, double>) {
        return static_cast<double>(value);
    } else if constexpr (kIsRational<To>) {
        using Part = decltype(To::numerator);
        // A char of -1 becomes 4294967295/1 in the unsigned rational.
        return To{static_cast<Part>(value), 1};
    } else {
        return static_cast<To>(value);
    }
}

}  // namespace qvtiff_convert
