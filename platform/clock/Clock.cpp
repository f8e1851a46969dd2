/*
 * Supplies the current time and its calendar form, from the system or from a clock that a test has
 * installed. Callers go through `clock()`, which looks up the installed pointer on every call, so
 * a replacement takes effect at once.
 */
#include "platform/clock/Clock.h"

#include <atomic>

namespace platform {
namespace {

// Never destroyed: the logger may be used by static destructors.
const SystemClock& systemClock() {
    static const SystemClock* clock = new SystemClock;
    return *clock;
}

std::atomic<const Clock*> gClock{nullptr};

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the year starts in March and a
    // leap day comes last. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

LocalTime fromTm(const std::tm& tm, int millisecond) {
    // std::tm counts years from 1900 and months from 0.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     millisecond};
}

}  // namespace

WallTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return WallTime{static_cast<std::int64_t>(ts.tv_sec),
                    static_cast<std::int32_t>(ts.tv_nsec / 1000000)};
}

LocalTime SystemClock::toLocal(WallTime time) const {
    const std::time_t t = static_cast<std::time_t>(time.seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromTm(tm, time.milliseconds);
}

LocalTime FixedClock::toLocal(WallTime time) const {
    // Shifting the seconds first and then converting as UTC yields the zone's local time without
    // consulting TZ.
    const std::time_t t = static_cast<std::time_t>(time.seconds + offset_);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fromTm(tm, time.milliseconds);
}

const Clock& clock() {
    // Acquire pairs with the release in setClockForTesting, so a thread that sees the pointer also
    // sees the finished clock behind it.
    const Clock* installed = gClock.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : systemClock();
}

void setClockForTesting(const Clock* clock) { gClock.store(clock, std::memory_order_release); }

std::int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

}  // namespace platform
