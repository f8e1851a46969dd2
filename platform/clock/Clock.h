// Wall-clock seam: the current time and its local broken-down form. Tests install a FixedClock.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

struct WallTime {
    std::int64_t seconds = 0;       // since 1970-01-01 00:00:00 UTC
    std::int32_t milliseconds = 0;  // 0..999
};

struct LocalTime {
    int year = 1970;  // calendar year
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    // Local time of a moment; the milliseconds are carried over unchanged.
    virtual LocalTime toLocal(WallTime time) const = 0;
};

// clock_gettime(CLOCK_REALTIME) and localtime_r.
class SystemClock final : public Clock {
public:
    WallTime now() const override;
    LocalTime toLocal(WallTime time) const override;
};

// A settable time in a fixed zone offset from UTC, independent of TZ.
class FixedClock final : public Clock {
public:
    explicit FixedClock(WallTime time, std::int32_t utcOffsetSeconds = 0)
        : time_(time), offset_(utcOffsetSeconds) {}
    void set(WallTime time) { time_ = time; }
    WallTime now() const override { return time_; }
    LocalTime toLocal(WallTime time) const override;

private:
    WallTime time_;
    std::int32_t offset_;
};

// The process clock: the system clock unless a test has installed another.
const Clock& clock();
// Installs a clock (not owned; nullptr restores the system clock). For tests.
void setClockForTesting(const Clock* clock);

// Seconds since the epoch of a UTC calendar date and time (proleptic Gregorian).
std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace platform
