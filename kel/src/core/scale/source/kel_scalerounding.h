#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

// How every row pass turns a sum into a sample: halves go away from zero (up for unsigned
// samples). A long is a raw 24-bit fixed-point sum, a double a plain one.
struct KEL_ScaleRounding {
    static long round_unsigned(long raw) { return KEL_FixedReal::round_unsigned(raw); }
    static long round_signed(long raw) { return KEL_FixedReal::round_signed(raw); }
    static long round_unsigned(double v) { return static_cast<long>(v + 0.5); }
    static long round_signed(double v) { return static_cast<long>(v >= 0 ? v + 0.5 : v - 0.5); }

    template <bool Unsigned, class V>
    static long round(V v) {
        return Unsigned ? round_unsigned(v) : round_signed(v);
    }

    // A weight in the table form of arithmetic R: raw 24-bit fixed point (rounded to nearest)
    // or a plain double; one is a whole sample.
    template <class R>
    static auto weight(double w) {
        if constexpr (std::is_same_v<R, double>) {
            return w;
        } else {
            return KEL_FixedReal(w).raw();
        }
    }
    template <class R>
    static constexpr auto one() {
        if constexpr (std::is_same_v<R, double>) {
            return 1.0;
        } else {
            return KEL_FixedReal::one;
        }
    }

    // right x right_weight + left x left_weight, rounded. Fixed-point weights are raw and sum
    // to 2^24, so 8-bit unsigned sums fit 32 bits.
    template <bool Unsigned, class T>
    static long blend(T left, long left_weight, T right, long right_weight) {
        if constexpr (Unsigned && std::is_unsigned_v<T> && sizeof(T) == 1) {
            const std::uint32_t sum =
                std::uint32_t{left} * static_cast<std::uint32_t>(left_weight) +
                std::uint32_t{right} * static_cast<std::uint32_t>(right_weight);
            return static_cast<long>((sum + static_cast<std::uint32_t>(KEL_FixedReal::half)) >> 24);
        } else {
            return round<Unsigned>(static_cast<long>(left) * left_weight +
                                   static_cast<long>(right) * right_weight);
        }
    }
    template <bool Unsigned, class T>
    static long blend(T left, double left_weight, T right, double right_weight) {
        return round<Unsigned>(static_cast<double>(right) * right_weight +
                               static_cast<double>(left) * left_weight);
    }
};

}  // namespace kel
