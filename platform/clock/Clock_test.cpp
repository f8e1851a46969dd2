/*
 * Checks calendar conversion at fixed offsets, then the system clock and the switch to and from an
 * installed one.
 */
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(FixedClock, LocalTimeInItsZone) {
    struct Case {
        std::int64_t seconds;
        std::int32_t offset;
        platform::LocalTime expected;
    } const cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0, 7}},
        {platform::utcSeconds(2027, 1, 1, 9, 8, 7), 0, {2027, 1, 1, 9, 8, 7, 7}},
        {platform::utcSeconds(2026, 12, 31, 20, 0, 0), 9 * 3600, {2027, 1, 1, 5, 0, 0, 7}},
        {platform::utcSeconds(2028, 3, 1, 2, 0, 0), -3 * 3600, {2028, 2, 29, 23, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        // The 7 milliseconds must come through unchanged, whatever the offset.
        const platform::FixedClock clock({c.seconds, 7}, c.offset);
        const platform::LocalTime t = clock.toLocal(clock.now());
        EXPECT_EQ(t.year, c.expected.year) << c.seconds;
        EXPECT_EQ(t.month, c.expected.month) << c.seconds;
        EXPECT_EQ(t.day, c.expected.day) << c.seconds;
        EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
        EXPECT_EQ(t.second, c.expected.second) << c.seconds;
        EXPECT_EQ(t.millisecond, 7);
    }
}

TEST(SystemClock, FollowsTheSystemTimeAndIsTheDefault) {
    const std::int64_t before = std::time(nullptr);
    const platform::WallTime now = platform::clock().now();
    EXPECT_GE(now.seconds, before);
    // Two seconds of slack allow for a slow run between the two readings.
    EXPECT_LE(now.seconds, before + 2);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LT(now.milliseconds, 1000);

    const platform::FixedClock fixed({123, 0});
    platform::setClockForTesting(&fixed);
    EXPECT_EQ(platform::clock().now().seconds, 123);
    // `fixed` is a local and the clock does not own it, so it has to be uninstalled before the
    // test returns.
    platform::setClockForTesting(nullptr);
    // The fixed time of 123 seconds would fail this, so passing shows that the system clock is
    // back.
    EXPECT_GE(platform::clock().now().seconds, before);
}

}  // namespace
