#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "kel/src/framework/utility/public/kel_fixedreal.h"

// Per-sample arithmetic of the colour matrix engines, inlined into their row loops.
namespace kel::colormatrix_math {

template <class R, class T>
struct Arith;

// Plain double products and sums; integer samples are clipped and rounded half up, a NaN
// becoming the maximum.
template <class T>
struct Arith<double, T> {
    using Acc = double;
    static Acc coefficient(double m) { return m; }
    static Acc product(T s, Acc m) { return static_cast<double>(s) * m; }
    static T limit(Acc v, T max) {
        if constexpr (std::is_integral_v<T>) {
            if (v < 0) {
                return 0;
            }
            return v <= static_cast<double>(max) ? static_cast<T>(v + 0.5) : max;
        } else {
            return static_cast<T>(v);
        }
    }
};

inline constexpr long fixed_one = long{1} << 24;
inline constexpr long fixed_half = long{1} << 23;

// Raw 24-bit fixed point: an integer sample times the raw coefficient is exact; a floating
// sample is first made raw itself, truncated.
template <class T>
struct Arith<KEL_FixedReal, T> {
    using Acc = long;
    static Acc coefficient(KEL_FixedReal m) { return m.raw(); }
    static Acc product(T s, Acc m) {
        if constexpr (std::is_integral_v<T>) {
            return static_cast<long>(s) * m;
        } else {
            const T scaled = s * static_cast<T>(fixed_one);
            // Out-of-range values saturate rather than overflow the conversion.
            constexpr T top = static_cast<T>(std::numeric_limits<long>::max());
            const long x = !(scaled == scaled) ? 0
                           : scaled >= top     ? std::numeric_limits<long>::max()
                           : scaled <= -top    ? std::numeric_limits<long>::min()
                                               : static_cast<long>(scaled);
            return static_cast<long>((static_cast<kel_int128>(x) * m) >> 24);
        }
    }
    static T limit(Acc raw, T max) {
        if constexpr (std::is_integral_v<T>) {
            if (raw < 0) {
                return 0;
            }
            return raw > static_cast<long>(max) * fixed_one
                       ? max
                       : static_cast<T>((raw + fixed_half) >> 24);
        } else {
            return static_cast<T>(raw) * (T{1} / static_cast<T>(fixed_one));
        }
    }
};

// One pixel of the 3 x 3 engine, its three samples of T at src and its results at dst (rows
// need not be aligned for T: the samples go through memcpy): each channel's sum in the engine's
// order, then the limit.
template <class R, class T>
[[gnu::always_inline]] inline void pixel3x3(const typename Arith<R, T>::Acc m[9],
                                            const typename Arith<R, T>::Acc c[3],
                                            const unsigned char* src, unsigned char* dst, T max) {
    using A = Arith<R, T>;
    T s[3];
    std::memcpy(s, src, sizeof(s));
    T d[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = A::limit(((A::product(s[0], m[3 * i]) + A::product(s[1], m[3 * i + 1])) +
                         A::product(s[2], m[3 * i + 2])) +
                            c[i],
                        max);
    }
    std::memcpy(dst, d, sizeof(d));
}

}  // namespace kel::colormatrix_math
