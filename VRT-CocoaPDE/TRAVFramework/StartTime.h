// The start time of delayed printing: "2001-01-01 HH:MM:00 <zone>", where the zone is the local
// standard offset from GMT as a sign and four digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text/Date.h"

namespace trav {

// The platform's long date record; the framework reads and writes only hour and minute.
struct LongDateRec {
    std::int16_t era = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0,
                 dayOfWeek = 0, dayOfYear = 0, weekOfYear = 0, pm = 0, res1 = 0, res2 = 0, res3 = 0;
};

// The absolute difference between the local zone's offsets on 2005-07-01 and 2005-01-01.
int GetActualDSTSecondOffset();
// The local zone's offset without daylight saving, e.g. "+0530", "-1000", "+0000".
void GetActualTimeZoneString(char* out, std::size_t length);
// The start-time text of the record's hour and minute, cut to the buffer, zero-terminated.
void ConvertLongDateToNSDate(const LongDateRec& date, char* out, std::size_t length);
// The date's local hour and minute into the record.
void ConvertNSDateToLongDate(platform::text::Date date, LongDateRec* longDate);

}  // namespace trav
