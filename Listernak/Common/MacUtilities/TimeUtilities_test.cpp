/*
 * Checks the time conversions against hand-computed dates and against Python's time zone data,
 * then the deadline arithmetic and the sleep. Fixed inputs are used where possible; only
 * GetFutureTime and msleep depend on the running clock, so they are held to bounds instead of
 * exact values.
 */
#include "Listernak/Common/MacUtilities/TimeUtilities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "platform/cf/testing/CFTestSupport.h"

namespace {

using namespace MacUtilities;

TEST(CFAbsoluteTimeClass, TmOfTheReferenceDateWithoutZone) {
    const tm t = CFAbsoluteTimeClass(0).GetTM(static_cast<CFTimeZoneRef>(nullptr));
    // Absolute time 0 is 1 January 2001, and tm counts years from 1900.
    EXPECT_EQ(t.tm_year, 101);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour + t.tm_min + t.tm_sec, 0);
    EXPECT_EQ(t.tm_wday, 1);  // Monday
    EXPECT_EQ(t.tm_yday, 0);
    EXPECT_EQ(t.tm_isdst, -1);
    // Six days after that Monday is a Sunday, which must wrap to 0. The 0L is a long and so
    // selects the offset overload.
    const tm sunday = CFAbsoluteTimeClass(6 * 86400 + 0.75).GetTM(0L);
    EXPECT_EQ(sunday.tm_wday, 0);
    EXPECT_EQ(sunday.tm_sec, 0);
    EXPECT_EQ(CFAbsoluteTimeClass(0).GetTM(3600L).tm_hour, 1);

    tm noon{};
    noon.tm_year = 124;
    noon.tm_mon = 6;
    noon.tm_mday = 14;
    noon.tm_hour = 12;
    EXPECT_EQ(CFAbsoluteTimeClass(noon, static_cast<CFTimeZoneRef>(nullptr)).Get(),
              CFAbsoluteTimeClass(noon, 0L).Get());
    // Noon on a clock two hours ahead of GMT comes 7200 seconds before noon in GMT.
    EXPECT_EQ(CFAbsoluteTimeClass(noon, 7200L).Get(), CFAbsoluteTimeClass(noon, 0L).Get() - 7200);
}

// Before and after the October 2024 change in Europe/Berlin, as Python's zoneinfo has it.
TEST(CFAbsoluteTimeClass, TmInAZoneMatchesZoneinfo) {
    const AutoCFTimeZone zone(CFTimeZoneCreateWithName(nullptr, CFSTR("Europe/Berlin"), false),
                              true);
    // The moments are 00:00 and 02:00 UTC on 27 October 2024, around the change at 01:00 UTC:
    // Berlin shows 02:00 in summer time, then 03:00 in winter time. Python counts months and days
    // of the year from 1 and weekdays from Monday as 0, so the script shifts them to tm's
    // counting.
    const std::string script =
        "from datetime import datetime, timezone\nfrom zoneinfo import ZoneInfo\n"
        "for s in (1729987200, 1729994400):\n"
        "    d = datetime.fromtimestamp(s, timezone.utc).astimezone(ZoneInfo('Europe/Berlin'))\n"
        "    t = d.timetuple()\n"
        "    print(t.tm_year - 1900, t.tm_mon - 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,"
        " (t.tm_wday + 1) % 7, t.tm_yday - 1, 1 if d.dst().total_seconds() else 0)\n";
    std::istringstream expected(cftest::run("/usr/bin/python3", &script));
    for (const long moment : {1729987200L, 1729994400L}) {
        // Moves the Unix time from the 1970 epoch to the 2001 one.
        const tm t = CFAbsoluteTimeClass(moment - kCFAbsoluteTimeIntervalSince1970).GetTM(zone.Get());
        int fields[9];
        for (int& f : fields) ASSERT_TRUE(expected >> f);
        EXPECT_EQ(t.tm_year, fields[0]);
        EXPECT_EQ(t.tm_mon, fields[1]);
        EXPECT_EQ(t.tm_mday, fields[2]);
        EXPECT_EQ(t.tm_hour, fields[3]) << moment;
        EXPECT_EQ(t.tm_min, fields[4]);
        EXPECT_EQ(t.tm_sec, fields[5]);
        EXPECT_EQ(t.tm_wday, fields[6]);
        EXPECT_EQ(t.tm_yday, fields[7]);
        EXPECT_EQ(t.tm_isdst, fields[8]) << moment;
    }
}

TEST(Deadlines, MicrosecondsCarryIntoSeconds) {
    // 999,500 + 1,000 µs is 1,000,500 µs: one second carried, 500 µs or 500,000 ns left.
    const timespec next = FutureTimeFrom(timeval{10, 999500}, 1);
    EXPECT_EQ(next.tv_sec, 11);
    EXPECT_EQ(next.tv_nsec, 500000);
    const timespec later = FutureTimeFrom(timeval{10, 999500}, 2500);
    EXPECT_EQ(later.tv_sec, 13);
    EXPECT_EQ(later.tv_nsec, 499500000);
    timespec deadline{};
    EXPECT_EQ(GetFutureTime(&deadline, 0), &deadline);
    EXPECT_LT(deadline.tv_nsec, 1000000000);

    const auto start = std::chrono::steady_clock::now();
    msleep(30);
    // Only a lower bound, since a sleep may run longer than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
