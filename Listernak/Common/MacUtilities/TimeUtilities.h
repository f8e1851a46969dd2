// Dates and times: absolute times to and from `tm`, sleeping and condition-variable deadlines.
#pragma once

#include <sys/time.h>

#include <ctime>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace MacUtilities {

class CFGregorianDateClass {
public:
    // year + 1900, month + 1; day, hour, minute and second as they are.
    explicit CFGregorianDateClass(const tm& time);
    const CFGregorianDate& Get() const { return date_; }

private:
    CFGregorianDate date_{};
};

class CFAbsoluteTimeClass {
public:
    explicit CFAbsoluteTimeClass(CFAbsoluteTime time = 0) : time_(time) {}
    // The tm as a date in the zone (null = GMT).
    CFAbsoluteTimeClass(const tm& time, CFTimeZoneRef zone);
    // The tm as a date in the system time zone.
    explicit CFAbsoluteTimeClass(const tm& time);
    // The tm as a date in GMT minus `offset` seconds.
    CFAbsoluteTimeClass(const tm& time, long offset);

    void Set(const CFGregorianDate& date);
    void Set(const CFGregorianDate& date, long offset);
    CFAbsoluteTime Get() const { return time_; }

    // The time as a tm in the zone; the daylight-saving flag is -1 for a null zone.
    tm GetTM(CFTimeZoneRef zone) const;
    // GetTM with no zone of the time plus `offset` seconds.
    tm GetTM(long offset) const;
    tm GetTMInSystemZone() const;

private:
    CFAbsoluteTime time_;
};

void msleep(long milliseconds);
// Now plus the milliseconds, microseconds above 999,999 carried into the seconds.
timespec* GetFutureTime(timespec* deadline, long milliseconds);
// The same from a given time of day.
timespec FutureTimeFrom(const timeval& now, long milliseconds);

}  // namespace MacUtilities
