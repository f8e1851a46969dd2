// The fixed-point type against exact 128-bit arithmetic and the rounding rules of its users.

#include "kel/src/framework/utility/public/kel_fixedreal.h"

#include <gtest/gtest.h>

#include <random>

namespace kel {
namespace {

using Fixed = KEL_FixedRealImpl<long, 24ul>;

TEST(FixedReal, FromDoubleRoundsHalvesAwayFromZero) {
    const struct {
        double value;
        long raw;
    } cases[] = {
        {0.5000000000000001, 0x800000},
        {2.0 / 3.0, 0xAAAAAB},
        {1.0 / 3.0, 0x555555},
        {-0.1, -1677722},
        {0.0, 0},
        {1.0, 0x1000000},
        {-0.5, -0x800000},
        {1.0 / 33554432.0, 1},  // exactly half a unit: away from zero
        {-1.0 / 33554432.0, -1},
        {-1.0 / 67108864.0, 0},  // a quarter unit
        {-7.25, -0x7400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Fixed(c.value).raw(), c.raw);
    }
    EXPECT_EQ(Fixed::from_integer(-3).raw(), -3 * 0x1000000L);
    EXPECT_EQ((Fixed::from_raw(5) + Fixed::from_raw(-7)).raw(), -2);
}

// floor(a x b / 2^24) by division and remainder, independent of the shift under test.
long reference_product(long a, long b) {
    const kel_int128 p = static_cast<kel_int128>(a) * b;
    const kel_int128 unit = kel_int128{1} << 24;
    kel_int128 q = p / unit;
    if (p % unit != 0 && p < 0) {
        q -= 1;
    }
    return static_cast<long>(q);
}

TEST(FixedReal, ProductIsTheExactFloor) {
    EXPECT_EQ((Fixed::from_raw(-1) * Fixed::from_raw(1)).raw(), -1);  // toward minus infinity
    EXPECT_EQ((Fixed(-0.5) * Fixed(0.5)).raw(), -0x400000);
    EXPECT_EQ((Fixed(-3.0) * Fixed(-2.0)).raw(), 6 * 0x1000000L);
    std::mt19937_64 rng(24);
    for (int i = 0; i < 20000; ++i) {
        // Values up to 2^40 keep every product within 64 bits after the shift.
        const long a = static_cast<long>(rng() >> 23) - (1L << 40);
        const long b = static_cast<long>(rng() >> (23 + i % 20)) - (1L << (40 - i % 20));
        ASSERT_EQ((Fixed::from_raw(a) * Fixed::from_raw(b)).raw(), reference_product(a, b))
            << a << " x " << b;
    }
}

TEST(FixedReal, SamplesRoundHalvesUpOrAwayFromZero) {
    const struct {
        long raw;
        long as_unsigned;
        long as_signed;
    } cases[] = {
        {0, 0, 0},          {0x7FFFFF, 0, 0},     {0x800000, 1, 1},
        {0x17FFFFF, 1, 1},  {0x1800000, 2, 2},    {-0x7FFFFF, 0, 0},
        {-0x800000, 0, -1}, {-0x1800000, -1, -2}, {-0x17FFFFF, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Fixed::from_raw(c.raw).to_unsigned_sample(), c.as_unsigned);
        EXPECT_EQ(Fixed::from_raw(c.raw).to_signed_sample(), c.as_signed);
    }
}

}  // namespace
}  // namespace kel
