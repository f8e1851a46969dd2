/*
 * Checks formatting by style and by pattern, the clock behind Date::now, and the property list
 * conversion. The expected texts hold only when the process runs in UTC, as nothing here sets the
 * zone.
 */
#include "platform/text/Date.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::text;

// 2026-12-17 03:54:05.250 UTC
constexpr std::int64_t kInstantMs = 1797479645250;

// ICU puts a narrow no-break space (U+202F), not a plain one, before AM.
TEST(DateTest, ShortStylesInEnUsUnderUtc) {
    auto formatter = DateFormatter::withStyles(DateStyle::Short, DateStyle::Short, "en_US");
    ASSERT_TRUE(formatter);
    EXPECT_EQ(formatter->stringFromDate(Date{kInstantMs}), "12/17/26, 3:54\u202fAM");
    auto dateOnly = DateFormatter::withStyles(DateStyle::Short, DateStyle::None, "en_US");
    ASSERT_TRUE(dateOnly);
    EXPECT_EQ(dateOnly->stringFromDate(Date{kInstantMs}), "12/17/26");
}

TEST(DateTest, PatternsGoToIcuAsGiven) {
    // 2024-12-30 lies in week 1 of 2025: the week-based year differs from the calendar year.
    const Date newYearWeek{platform::utcSeconds(2024, 12, 30, 8, 5, 9) * 1000};
    auto calendar = DateFormatter::withPattern("yyyy/MM/dd HH:mm:ss", "en_US");
    auto weekBased = DateFormatter::withPattern("YYYY", "en_US");
    ASSERT_TRUE(calendar && weekBased);
    EXPECT_EQ(calendar->stringFromDate(newYearWeek), "2024/12/30 08:05:09");
    EXPECT_EQ(weekBased->stringFromDate(newYearWeek), "2025");
}

TEST(DateTest, NowComesFromTheClockSeam) {
    platform::FixedClock fixed({kInstantMs / 1000, 250});
    // The clock is a local object, so it is uninstalled before the test can leave its scope.
    platform::setClockForTesting(&fixed);
    const Date now = Date::now();
    platform::setClockForTesting(nullptr);
    EXPECT_EQ(now.milliseconds, kInstantMs);

    // Rounding toward zero would give -1 s with a negative fraction.
    const Date before1970{-1500};
    EXPECT_EQ(before1970.toPlistDate(), (platform::PlistDate{-2, 500000}));
    EXPECT_EQ(Date::fromPlistDate(before1970.toPlistDate()), before1970);
}

}  // namespace
