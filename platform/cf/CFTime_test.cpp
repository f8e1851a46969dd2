/*
 * Checks the time functions through their C interface. The first test uses GMT with values worked
 * out by hand, the second compares Europe/Berlin with what a Python script prints, and the third
 * changes the TZ variable to see which system zone results. The system zone is cached, so each
 * change of TZ has to be followed by a reset before the next copy, and the third test restores the
 * variable for whatever runs after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using cftest::own;

TEST(CFTime, GregorianDatesInGMT) {
    const CFGregorianDate start = CFAbsoluteTimeGetGregorianDate(0, nullptr);
    EXPECT_EQ(start.year, 2001);
    EXPECT_EQ(start.month, 1);
    EXPECT_EQ(start.day, 1);
    EXPECT_EQ(start.hour, 0);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(0, nullptr), 1);  // Monday
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(0, nullptr), 1);
    // Half a second before the epoch lies in another day, month and year, so a wrong rounding
    // direction would show up here.
    const CFGregorianDate before = CFAbsoluteTimeGetGregorianDate(-0.5, nullptr);
    EXPECT_EQ(before.year, 2000);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 31);
    EXPECT_EQ(before.second, 59.5);
    // 15.25 has an exact binary form, which allows the round trip to be compared with EXPECT_EQ.
    // February 29 is day 31 + 29 = 60.
    const CFGregorianDate leap{2024, 2, 29, 13, 14, 15.25};
    const CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(leap, nullptr);
    const CFGregorianDate back = CFAbsoluteTimeGetGregorianDate(at, nullptr);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.second, 15.25);
    EXPECT_EQ(CFAbsoluteTimeGetDayOfYear(at, nullptr), 60);
}

// Across the 2024 changes of Europe/Berlin, offsets, daylight flags and local times agree with
// Python's zoneinfo.
TEST(CFTime, BerlinMatchesZoneinfo) {
    const auto zone = own(CFTimeZoneCreateWithName(nullptr, CFSTR("Europe/Berlin"), false));
    ASSERT_NE(zone, nullptr);
    // The last second before and the first second of each change, March 31 and October 27 at 01:00
    // UTC, then midnight UTC on January 1 as a plain winter moment.
    const long moments[] = {1711846799, 1711846800, 1729990799, 1729990800, 1704067200};
    std::string script =
        "from datetime import datetime, timezone\nfrom zoneinfo import ZoneInfo\n"
        "z = ZoneInfo('Europe/Berlin')\n";
    for (long m : moments) {
        // Prints eight numbers for each moment, in the order the loop below reads them.
        script += "d = datetime.fromtimestamp(" + std::to_string(m) +
                  ", timezone.utc).astimezone(z)\nprint(int(d.utcoffset().total_seconds()), "
                  "1 if d.dst().total_seconds() else 0, d.strftime('%Y %m %d %H %M %S'))\n";
    }
    std::istringstream expected(cftest::run("/usr/bin/python3", &script));
    for (long m : moments) {
        const CFAbsoluteTime at = m - kCFAbsoluteTimeIntervalSince1970;
        int offset, dst, year, month, day, hour, minute, second;
        ASSERT_TRUE(expected >> offset >> dst >> year >> month >> day >> hour >> minute >> second);
        EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone.get(), at), offset) << m;
        EXPECT_EQ(CFTimeZoneIsDaylightSavingTime(zone.get(), at), dst != 0) << m;
        const CFGregorianDate local = CFAbsoluteTimeGetGregorianDate(at, zone.get());
        EXPECT_EQ(local.year, year);
        EXPECT_EQ(local.month, month);
        EXPECT_EQ(local.day, day);
        EXPECT_EQ(local.hour, hour) << m;
        EXPECT_EQ(local.minute, minute);
        EXPECT_EQ(local.second, second);
        // Back to the same wall-clock time (in the repeated hour either of its two moments).
        const CFAbsoluteTime again = CFGregorianDateGetAbsoluteTime(local, zone.get());
        // 1729990799 shows 02:59:59 in summer time, a reading that returns an hour later. The
        // conversion picks the later moment, so at + 3600 is right there.
        EXPECT_TRUE(again == at || again == at + 3600) << m;
        EXPECT_EQ(CFAbsoluteTimeGetGregorianDate(again, zone.get()).hour, hour) << m;
    }
    EXPECT_EQ(CFTimeZoneCreateWithName(nullptr, CFSTR("Nowhere/Atlantis"), false), nullptr);
}

TEST(CFTime, SystemZoneFollowsTZ) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. From here on saved only tells
    // whether TZ was set.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    CFTimeZoneResetSystem();
    const auto zone = own(CFTimeZoneCopySystem());
    EXPECT_EQ(cftest::utf8(CFTimeZoneGetName(zone.get())), "Europe/Berlin");
    setenv("TZ", "Not/AZone", 1);
    CFTimeZoneResetSystem();
    const auto fallback = own(CFTimeZoneCopySystem());
    // An unknown TZ name must give GMT, not the host's zone.
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(fallback.get(), 0), 0);
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    CFTimeZoneResetSystem();
    const auto fixed = own(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, -5 * 3600));
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(fixed.get(), 1e8), -18000);
}

}  // namespace
