/*
 * Converts between an hour and minute record and the start-time text, using the local time zone.
 * Writing joins the two numbers with the zone's standard offset, which is the current offset less
 * any daylight saving. Reading formats a date as local time and picks the digits out of that text
 * by position. The time zone is looked up anew for each conversion.
 */
#include "VRT-CocoaPDE/TRAVFramework/StartTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"

namespace trav {
namespace {

// localtime_r need not look at a changed TZ setting by itself, so tzset is called each time.
std::tm localAt(std::time_t when) {
    std::tm local{};
    tzset();
    localtime_r(&when, &local);
    return local;
}

// Keeps one byte for the terminator: "+0530" with a length of 4 becomes "+05". A null or empty
// buffer is left alone.
void copyBounded(const char* text, char* out, std::size_t length) {
    if (out == nullptr || length == 0) return;
    const std::size_t n = std::min(std::strlen(text), length - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

// The absolute value makes this work in both hemispheres, as summer time may fall in July or
// January. Offsets of 7200 and 3600 give 3600.
int GetActualDSTSecondOffset() {
    constexpr std::time_t kJuly2005 = 1120219200;     // 2005-07-01 12:00:00 +0000
    constexpr std::time_t kJanuary2005 = 1104580800;  // 2005-01-01 12:00:00 +0000
    return static_cast<int>(
        std::labs(localAt(kJuly2005).tm_gmtoff - localAt(kJanuary2005).tm_gmtoff));
}

void GetActualTimeZoneString(char* out, std::size_t length) {
    const std::tm now = localAt(std::time(nullptr));
    long offset = now.tm_gmtoff;
    if (now.tm_isdst > 0) offset -= GetActualDSTSecondOffset();
    float x = static_cast<float>(offset) / 3600.0f;
    const float hours = std::trunc(x);
    // Joins hours and minutes into one decimal number: 19800 seconds are 5.5 hours, giving 30 +
    // 500 = 530 and "+0530". Both parts carry the sign, so -3.5 hours gives -330 and "-0330".
    x = (x - hours) * 60 + hours * 100;
    const int value = static_cast<int>(x);
    // Always two digits each for hours and minutes, also under one hour.
    char text[16];
    if (value == 0) {
        std::snprintf(text, sizeof text, "+0000");
    } else {
        std::snprintf(text, sizeof text, "%c%04d", value < 0 ? '-' : '+', std::abs(value));
    }
    copyBounded(text, out, length);
}

// Hour 9 and minute 5 in a +0100 zone give "2001-01-01 09:05:00 +0100".
void ConvertLongDateToNSDate(const LongDateRec& date, char* out, std::size_t length) {
    char zone[16];
    GetActualTimeZoneString(zone, sizeof zone);
    char text[64];
    std::snprintf(text, sizeof text, "2001-01-01 %s%d:%s%d:00 %s", date.hour < 10 ? "0" : "",
                  date.hour, date.minute < 10 ? "0" : "", date.minute, zone);
    copyBounded(text, out, length);
}

void ConvertNSDateToLongDate(platform::text::Date date, LongDateRec* longDate) {
    if (longDate == nullptr) return;
    // Rounds down to whole seconds also before 1970: -1 ms divides to 0, and the subtraction makes
    // it second -1.
    const std::tm local = localAt(
        static_cast<std::time_t>(date.milliseconds / 1000 - (date.milliseconds % 1000 < 0)));
    char text[64];
    std::size_t hourAt = 11, minuteAt = 14;
    // The mask drops the last hex digit, so 0x1090 to 0x109F take the short text, where the hour
    // starts at 0 and the minute at 3.
    if ((SystemVersion() & 0xFFF0) == 0x1090) {
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
        hourAt = 0, minuteAt = 3;
    } else {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    }
    const auto twoDigits = [&](std::size_t at) {
        return static_cast<std::int16_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
    };
    longDate->hour = twoDigits(hourAt);
    longDate->minute = twoDigits(minuteAt);
}

}  // namespace trav
