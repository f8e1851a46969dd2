// Time zones (ICU with the system's tz data), absolute times and Gregorian dates.
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/cf/CFStringObject.h"

// Owns the ICU zone and one reference to its name. CFTimeZoneGetName hands that name out without a
// retain, so callers may use it only while the zone lives.
struct CFTimeZoneObject final : cfimpl::Object {
    std::unique_ptr<icu::TimeZone> zone;
    CFStringRef name = nullptr;
    ~CFTimeZoneObject() override {
        if (name != nullptr) CFRelease(name);
    }
    CFTypeID typeID() const override { return cfimpl::kTimeZoneType; }
    std::string describe() const override {
        const CFStringObject* s = cfimpl::string(name);
        return s == nullptr ? std::string() : s->describe();
    }
};

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Seconds from 1970-01-01 to 2001-01-01 UTC: 11323 days of 86400 seconds. ICU and the civil-date
// helpers count from 1970, CFAbsoluteTime from 2001.
constexpr double kEpoch2001 = 978307200.0;

const CFTimeZoneObject* zoneOf(CFTimeZoneRef ref) {
    return cfimpl::as<CFTimeZoneObject>(ref, cfimpl::kTimeZoneType);
}

// Takes over the zone and names it by the ID that ICU reports. The holder owns everything until
// release(), so the early return for a failed name frees the object too.
CFTimeZoneRef newZone(std::unique_ptr<icu::TimeZone> zone) {
    auto holder = std::make_unique<CFTimeZoneObject>();
    icu::UnicodeString id;
    zone->getID(id);
    std::string utf8;
    id.toUTF8String(utf8);
    holder->name = cfimpl::newStringFromUtf8(utf8);
    if (holder->name == nullptr) return nullptr;
    holder->zone = std::move(zone);
    return holder.release();
}

// An ICU zone by tz name; nothing when ICU does not know the name.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& name) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // For a name it does not know, ICU returns its "unknown" zone, not null, so the comparison is
    // what detects a bad name.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

std::unique_ptr<icu::TimeZone> systemZone() {
    // A TZ that is set decides alone: a leading ":" is dropped, and a name ICU does not know ends
    // in GMT without asking the host. The host is asked only when TZ is unset or empty.
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string name(tz[0] == ':' ? tz + 1 : tz);
        if (auto zone = zoneNamed(name)) return zone;
    } else {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        if (host && *host != icu::TimeZone::getUnknown()) return host;
    }
    // getGMT returns a zone that ICU owns, so the unique_ptr must get a clone.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

// Guards cachedSystem, which holds one reference of its own from the first CFTimeZoneCopySystem
// until CFTimeZoneResetSystem.
std::mutex systemLock;
CFTimeZoneRef cachedSystem = nullptr;

// Offset of a moment (UTC seconds since 2001) in the zone, in seconds; 0 for no zone.
double offsetAt(const CFTimeZoneObject* zone, CFAbsoluteTime at, bool* daylight = nullptr) {
    if (daylight != nullptr) *daylight = false;
    if (zone == nullptr) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    // ICU takes milliseconds since 1970, and false says the moment is UTC, not local time. It
    // answers in milliseconds as well: raw 3600000 plus dst 3600000 gives 7200 seconds.
    zone->zone->getOffset((at + kEpoch2001) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    if (daylight != nullptr) *daylight = dst != 0;
    return (raw + dst) / 1000.0;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long daysFromCivil(long y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end and January and February belong
    // to the year before. For 2001-01-01 that gives y = 2000, era 5, yoe 0 and doy 306, thus
    // 730485 + 306 - 719468 = 11323.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 makes the division round down for
    // negative years: -1 belongs to era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, long& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on day 146096,
    // the final day of an era, which would otherwise land in year 400 instead of 399.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months since March: day 306 gives mp = 10, which becomes January, and the year steps forward
    // again below.
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

// Local seconds since 1970 of a moment in the zone.
double localSeconds(CFAbsoluteTime at, CFTimeZoneRef zone) {
    return at + kEpoch2001 + offsetAt(zoneOf(zone), at);
}

}  // namespace

using cfimpl::guarded;

extern "C" {

CFTypeID CFTimeZoneGetTypeID(void) { return cfimpl::kTimeZoneType; }

CFTimeZoneRef CFTimeZoneCopySystem(void) {
    return guarded<CFTimeZoneRef>(nullptr, []() -> CFTimeZoneRef {
        const std::lock_guard<std::mutex> hold(systemLock);
        if (cachedSystem == nullptr) cachedSystem = newZone(systemZone());
        // The caller gets a reference of its own, so a later reset cannot take the zone away from
        // it.
        return static_cast<CFTimeZoneRef>(CFRetain(cachedSystem));
    });
}

void CFTimeZoneResetSystem(void) {
    const std::lock_guard<std::mutex> hold(systemLock);
    if (cachedSystem != nullptr) CFRelease(cachedSystem);
    cachedSystem = nullptr;
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean) {
    const CFStringObject* s = cfimpl::string(name);
    if (s == nullptr) return nullptr;
    return guarded<CFTimeZoneRef>(nullptr, [&]() -> CFTimeZoneRef {
        auto zone = zoneNamed(cfimpl::utf8FromUtf16Lossy(s->text));
        return zone ? newZone(std::move(zone)) : nullptr;
    });
}

CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef, CFTimeInterval offset) {
    // Written as a negated comparison so that NaN is refused along with offsets beyond 18 hours.
    if (!(std::fabs(offset) <= 18 * 3600.0)) return nullptr;
    return guarded<CFTimeZoneRef>(nullptr, [&]() -> CFTimeZoneRef {
        const auto seconds = static_cast<int32_t>(offset);
        char id[16];
        // The name carries hours and minutes only: -18000 becomes "GMT-0500". Leftover seconds
        // still count in the zone's offset.
        std::snprintf(id, sizeof id, "GMT%c%02d%02d", seconds < 0 ? '-' : '+',
                      std::abs(seconds) / 3600, std::abs(seconds) / 60 % 60);
        return newZone(std::make_unique<icu::SimpleTimeZone>(seconds * 1000,
                                                             icu::UnicodeString(id)));
    });
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef zone) {
    const CFTimeZoneObject* z = zoneOf(zone);
    return z == nullptr ? nullptr : z->name;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef zone, CFAbsoluteTime at) {
    return offsetAt(zoneOf(zone), at);
}

Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef zone, CFAbsoluteTime at) {
    bool daylight = false;
    offsetAt(zoneOf(zone), at, &daylight);
    return daylight;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) - kEpoch2001 + now.tv_nsec / 1e9;
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef zone) {
    const double local = localSeconds(at, zone);
    // floor, not truncation, puts moments before 1970 in the right day: local second -1 is day -1
    // with 86399 seconds passed, not day 0.
    const double dayStart = std::floor(local / kSecondsPerDay);
    const double inDay = local - dayStart * kSecondsPerDay;
    long year;
    int month, day;
    civilFromDays(static_cast<long>(dayStart), year, month, day);
    CFGregorianDate date;
    date.year = static_cast<SInt32>(year);
    date.month = static_cast<SInt8>(month);
    date.day = static_cast<SInt8>(day);
    date.hour = static_cast<SInt8>(static_cast<int>(inDay) / 3600);
    date.minute = static_cast<SInt8>(static_cast<int>(inDay) / 60 % 60);
    // Only the seconds keep the fraction: 47655.25 seconds into the day is 13:14 and 15.25.
    date.second = inDay - date.hour * 3600.0 - date.minute * 60.0;
    return date;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate date, CFTimeZoneRef zone) {
    // Wall-clock seconds since 1970, as if the clock showed UTC. The time fields are simply added,
    // so hour 24 carries into the next day, but the month must be 1 to 12.
    const double local = daysFromCivil(date.year, date.month, date.day) * kSecondsPerDay +
                         date.hour * 3600.0 + date.minute * 60.0 + date.second;
    const CFTimeZoneObject* z = zoneOf(zone);
    // The moment whose wall-clock time this is: two steps of "local minus the offset there"
    // settle every time, a time in a gap moving forward and one in a repeated hour taking the
    // later moment.
    const double first = local - kEpoch2001 - offsetAt(z, local - kEpoch2001);
    return local - kEpoch2001 - offsetAt(z, first);
}

// Monday is 1 and Sunday 7. Moment 0 in GMT is day 11323, and 11326 is a multiple of 7, so it
// yields 1. The extra + 7 and % 7 keep days before 1970 out of the negative range.
SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef zone) {
    const long days = static_cast<long>(std::floor(localSeconds(at, zone) / kSecondsPerDay));
    // 1970-01-01 was a Thursday (4).
    return static_cast<SInt32>(((days + 3) % 7 + 7) % 7 + 1);
}

SInt32 CFAbsoluteTimeGetDayOfYear(CFAbsoluteTime at, CFTimeZoneRef zone) {
    const long days = static_cast<long>(std::floor(localSeconds(at, zone) / kSecondsPerDay));
    long year;
    int month, day;
    civilFromDays(days, year, month, day);
    // January 1 is day 1, hence the + 1.
    return static_cast<SInt32>(days - daysFromCivil(year, 1, 1) + 1);
}

}  // extern "C"
