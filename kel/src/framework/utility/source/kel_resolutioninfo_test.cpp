/*
 * Checks resolution conversion with a table of cases, then the accessors and the equality
 * tolerance. The table covers each pair of different units as well as zero values, a missing unit
 * and unit numbers outside the enumeration.
 */
#include "kel/src/framework/utility/public/kel_resolutioninfo.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

using R = KEL_ResolutionInfo;

TEST(ResolutionInfo, ConvertsBetweenEveryUnit) {
    struct Case {
        double value;
        R::Unit from;
        R::Unit to;
        double expected;
    } cases[] = {
        {200, R::dpcm, R::dpi, 508},
        {100, R::dpcm, R::dpmm, 10},
        {100, R::dpcm, R::dpm, 10000},
        {254, R::dpi, R::dpmm, 10},
        {254, R::dpi, R::dpcm, 100},
        {254, R::dpi, R::dpm, 10000},
        {10, R::dpmm, R::dpi, 254},
        {10, R::dpmm, R::dpcm, 100},
        {10, R::dpmm, R::dpm, 10000},
        {10000, R::dpm, R::dpi, 254},
        {10000, R::dpm, R::dpmm, 10},
        {10000, R::dpm, R::dpcm, 100},
        {72, R::dpi, R::dpi, 72},
        {0, R::dpi, R::dpcm, 300 * 10 / 25.4},  // no value: 300 dpi
        {0, R::dpi, R::dpi, 300},
        {123, R::unit_none, R::dpi, 300},
        {123, R::unit_none, R::dpmm, 300 / 25.4},
        {123, R::dpcm, R::unit_none, 300},
        {50, static_cast<R::Unit>(7), R::dpi, 50},  // unit out of range: unchanged
        {50, R::dpi, static_cast<R::Unit>(9), 50},
        {0, R::dpi, static_cast<R::Unit>(9), 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << "->" << c.to);
        const R r(c.value, c.value, c.from);
        // Factors such as 0.1 and 1 / 25.4 have no exact binary form, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(r.x(c.to), c.expected, 1e-9);
        EXPECT_NEAR(r.y(c.to), c.expected, 1e-9);
    }
}

TEST(ResolutionInfo, AccessorsAndDefaults) {
    R r(200, 100, R::dpcm);
    // 200 per cm is 200 * 25.4 * 0.1 = 508 per inch.
    EXPECT_DOUBLE_EQ(r.x(R::dpi), 508);
    EXPECT_DOUBLE_EQ(r.y(R::dpmm), 10);
    EXPECT_EQ(r.x(), 200);
    EXPECT_EQ(r.real_y(), 100);
    EXPECT_EQ(r.unit(), R::dpcm);

    r.set(0, 150, R::dpi);
    // x() replaces the stored zero by the default while real_x() still returns it. The two axes
    // are judged apart, so y keeps its 150.
    EXPECT_EQ(r.x(), 300);
    EXPECT_EQ(r.real_x(), 0);
    EXPECT_EQ(r.y(), 150);
    EXPECT_EQ(r.x(R::unit_none), 300);
}

TEST(ResolutionInfo, EqualityWithinDoubleEpsilon) {
    const R a(1, 1, R::dpi);
    // 1 + 1e-17 rounds to exactly 1, whereas 1e-15 survives the addition and exceeds the epsilon
    // of about 2.2e-16.
    EXPECT_TRUE(a == R(1 + 1e-17, 1, R::dpi));
    EXPECT_TRUE(a != R(1 + 1e-15, 1, R::dpi));
    EXPECT_TRUE(a != R(1, 1 + 1e-15, R::dpi));
    EXPECT_TRUE(a != R(1, 1, R::dpmm));
}

}  // namespace
}  // namespace kel
