/*
 * Converts tm values to and from absolute seconds, and computes sleeps and deadlines. A tm first
 * becomes a Gregorian date, which is then read in a zone or at a fixed offset and kept as one
 * number of seconds; GetTM goes the other way and works out weekday, day of year and daylight flag
 * anew. The offset forms calculate in GMT and shift the seconds themselves.
 */
#include "Listernak/Common/MacUtilities/TimeUtilities.h"

#include <cerrno>
#include <cmath>

namespace MacUtilities {

CFGregorianDateClass::CFGregorianDateClass(const tm& time) {
    date_.year = time.tm_year + 1900;
    date_.month = static_cast<SInt8>(time.tm_mon + 1);
    date_.day = static_cast<SInt8>(time.tm_mday);
    date_.hour = static_cast<SInt8>(time.tm_hour);
    date_.minute = static_cast<SInt8>(time.tm_min);
    date_.second = time.tm_sec;
}

CFAbsoluteTimeClass::CFAbsoluteTimeClass(const tm& time, CFTimeZoneRef zone)
    : time_(CFGregorianDateGetAbsoluteTime(CFGregorianDateClass(time).Get(), zone)) {}

CFAbsoluteTimeClass::CFAbsoluteTimeClass(const tm& time) : time_(0) {
    Set(CFGregorianDateClass(time).Get());
}

CFAbsoluteTimeClass::CFAbsoluteTimeClass(const tm& time, long offset) : time_(0) {
    Set(CFGregorianDateClass(time).Get(), offset);
}

void CFAbsoluteTimeClass::Set(const CFGregorianDate& date) {
    const AutoCFSystemTimeZone zone;
    time_ = CFGregorianDateGetAbsoluteTime(date, zone);
}

void CFAbsoluteTimeClass::Set(const CFGregorianDate& date, long offset) {
    // A clock 7200 seconds ahead of GMT shows noon when GMT is at 10:00, hence the subtraction;
    // GetTM(long) adds the offset back.
    time_ = CFGregorianDateGetAbsoluteTime(date, nullptr) - static_cast<double>(offset);
}

tm CFAbsoluteTimeClass::GetTM(CFTimeZoneRef zone) const {
    const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(time_, zone);
    tm result{};
    // Seconds carry a fraction, which is dropped: 0.75 gives 0.
    result.tm_sec = static_cast<int>(std::floor(date.second));
    result.tm_min = date.minute;
    result.tm_hour = date.hour;
    result.tm_mday = date.day;
    result.tm_mon = date.month - 1;
    result.tm_year = date.year - 1900;
    result.tm_wday = CFAbsoluteTimeGetDayOfWeek(time_, zone) % 7;  // Sunday (7) becomes 0
    result.tm_yday = CFAbsoluteTimeGetDayOfYear(time_, zone) - 1;
    result.tm_isdst = zone == nullptr ? -1 : (CFTimeZoneIsDaylightSavingTime(zone, time_) ? 1 : 0);
    return result;
}

tm CFAbsoluteTimeClass::GetTM(long offset) const {
    return CFAbsoluteTimeClass(time_ + static_cast<double>(offset)).GetTM(nullptr);
}

tm CFAbsoluteTimeClass::GetTMInSystemZone() const {
    const AutoCFSystemTimeZone zone;
    return GetTM(zone.Get());
}

void msleep(long milliseconds) {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    // nanosleep stores the time left in wait, so after a signal the sleep goes on with the
    // remainder and does not start over.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

timespec FutureTimeFrom(const timeval& now, long milliseconds) {
    long seconds = now.tv_sec + milliseconds / 1000;
    long micros = now.tv_usec + (milliseconds % 1000) * 1000;
    // The carry keeps tv_nsec below one second: 10 s 999,500 µs plus 2500 ms is 12 s 1,499,500 µs,
    // which becomes 13 s 499,500 µs.
    seconds += micros / 1000000;
    micros %= 1000000;
    return timespec{seconds, micros * 1000};
}

timespec* GetFutureTime(timespec* deadline, long milliseconds) {
    timeval now{};
    gettimeofday(&now, nullptr);
    *deadline = FutureTimeFrom(now, milliseconds);
    return deadline;
}

}  // namespace MacUtilities
