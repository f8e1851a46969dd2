#pragma once

#include <type_traits>

namespace kel {

// The exact product of two raw values; __extension__ keeps -Wpedantic quiet about the type.
__extension__ typedef __int128 kel_int128;

// A real number as a signed integer with F fraction bits (1.0 is 1 << F). The image library's
// only fixed-point type: weights and matrix entries are rounded to it once, and sums of
// integer samples times its raw values stay exact integers.
template <class T, unsigned long F>
class KEL_FixedRealImpl {
    static_assert(std::is_same_v<T, long> && sizeof(long) == 8, "a signed 64-bit raw value");
    static_assert(F > 0 && F < 62, "room for the integer part");

public:
    static constexpr T one = T{1} << F;
    static constexpr T half = T{1} << (F - 1);

    constexpr KEL_FixedRealImpl() = default;
    // v rounded half away from zero to the nearest 2^-F: 2^-(F+1) is added to a value above 0
    // (subtracted otherwise), then the product with 2^F is truncated. |v| must stay below
    // 2^(63-F).
    explicit constexpr KEL_FixedRealImpl(double v)
        : raw_(
              static_cast<T>((v + (v > 0 ? rounding() : -rounding())) * static_cast<double>(one))) {
    }

    static constexpr KEL_FixedRealImpl from_raw(T raw) {
        KEL_FixedRealImpl value;
        value.raw_ = raw;
        return value;
    }
    static constexpr KEL_FixedRealImpl from_integer(long i) { return from_raw(i * one); }

    constexpr T raw() const { return raw_; }
    constexpr double to_double() const { return static_cast<double>(raw_) / one; }

    constexpr KEL_FixedRealImpl operator+(KEL_FixedRealImpl other) const {
        return from_raw(raw_ + other.raw_);
    }
    constexpr KEL_FixedRealImpl operator-(KEL_FixedRealImpl other) const {
        return from_raw(raw_ - other.raw_);
    }
    // floor(a x b / 2^F), exact: the 128-bit product shifted arithmetically.
    constexpr KEL_FixedRealImpl operator*(KEL_FixedRealImpl other) const {
        return from_raw(static_cast<T>((static_cast<kel_int128>(raw_) * other.raw_) >> F));
    }
    constexpr bool operator==(const KEL_FixedRealImpl&) const = default;

    // A raw sum as an unsigned sample: halves go up.
    static constexpr T round_unsigned(T raw) { return (raw + half) >> F; }
    // A raw sum as a signed sample: the magnitude rounded, the sign put back, so halves go away
    // from zero.
    static constexpr T round_signed(T raw) {
        if (raw == 0) {
            return 0;
        }
        return raw > 0 ? (raw + half) >> F : -((half - raw) >> F);
    }
    constexpr T to_unsigned_sample() const { return round_unsigned(raw_); }
    constexpr T to_signed_sample() const { return round_signed(raw_); }

private:
    static constexpr double rounding() { return 1.0 / static_cast<double>(T{1} << (F + 1)); }

    T raw_ = 0;
};

using KEL_FixedReal = KEL_FixedRealImpl<long, 24ul>;

}  // namespace kel
