#pragma once

// The per-sample results of the multi-bit operators: one inline function per (operator,
// sample type), so the row loops have no run-time choice in them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "kel/src/core/operation/public/kel_pixeloperator.h"

namespace kel::pixel_arithmetic {

// An integer wide enough for the exact sum, difference and product of two samples of T.
template <class T>
using Wide =
    std::conditional_t<sizeof(T) < 4, std::int32_t,
                       std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>;

template <class T, class W>
inline T held(W r) {
    return static_cast<T>(std::clamp<W>(r, static_cast<W>(std::numeric_limits<T>::min()),
                                        static_cast<W>(std::numeric_limits<T>::max())));
}

// Above the largest finite float (or below its negative) the bound is stored; a NaN meets
// neither test and stays.
inline float float_result(double s) {
    constexpr double top = std::numeric_limits<float>::max();
    if (s > top) {
        return std::numeric_limits<float>::max();
    }
    if (s < -top) {
        return -std::numeric_limits<float>::max();
    }
    return static_cast<float>(s);
}

// A sum, difference or product that is no finite double takes the bound that the samples'
// signs give, not its own (so a NaN sample gives the negative bound).
inline double double_result(double r, bool positive) {
    if (std::isfinite(r)) {
        return r;
    }
    return positive ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
}

template <class Op, class T>
struct Apply;

template <class T>
struct Apply<KEL_PixelOperator::Add, T> {
    static T of(T a, T b) {
        if constexpr (std::is_same_v<T, float>) {
            return float_result(double(a) + double(b));
        } else if constexpr (std::is_same_v<T, double>) {
            return double_result(a + b, a > 0 && b > 0);
        } else {
            return held<T>(Wide<T>(a) + Wide<T>(b));
        }
    }
};

template <class T>
struct Apply<KEL_PixelOperator::Sub, T> {
    static T of(T a, T b) {
        if constexpr (std::is_same_v<T, float>) {
            return float_result(double(a) - double(b));
        } else if constexpr (std::is_same_v<T, double>) {
            return double_result(a - b, a > 0 && b < 0);
        } else if constexpr (std::is_unsigned_v<T>) {
            return a > b ? static_cast<T>(a - b) : T(0);
        } else {
            return held<T>(Wide<T>(a) - Wide<T>(b));
        }
    }
};

template <class T>
struct Apply<KEL_PixelOperator::Multiply, T> {
    static T of(T a, T b) {
        if constexpr (std::is_same_v<T, float>) {
            return float_result(double(a) * double(b));
        } else if constexpr (std::is_same_v<T, double>) {
            return double_result(a * b, (a > 0 && b > 0) || (a < 0 && b < 0));
        } else if constexpr (std::is_same_v<T, unsigned short>) {
            // Unsigned: the product of two 16-bit samples passes INT32_MAX.
            return held<T>(std::uint32_t(a) * std::uint32_t(b));
        } else {
            return held<T>(Wide<T>(a) * Wide<T>(b));
        }
    }
};

template <class T>
struct Apply<KEL_PixelOperator::MultiplyWithNormalization, T> {
    static_assert(std::is_unsigned_v<T>);
    static T of(T a, T b) {
        using P = std::conditional_t<sizeof(T) < 4, std::uint32_t, std::uint64_t>;
        return static_cast<T>(P(a) * P(b) / P(std::numeric_limits<T>::max()));
    }
};

template <class T>
struct Apply<KEL_PixelOperator::And, T> {
    static T of(T a, T b) { return static_cast<T>(a & b); }
};

template <class T>
struct Apply<KEL_PixelOperator::Or, T> {
    static T of(T a, T b) { return static_cast<T>(a | b); }
};

template <class T>
struct Apply<KEL_PixelOperator::Xor, T> {
    static T of(T a, T b) { return static_cast<T>(a ^ b); }
};

}  // namespace kel::pixel_arithmetic
