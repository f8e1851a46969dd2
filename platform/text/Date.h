// An instant in time, read from the process clock, and its formatting for display.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/plist/PlistValue.h"

namespace platform::text {

// Milliseconds since 1970-01-01 00:00:00 UTC.
struct Date {
    std::int64_t milliseconds = 0;

    // Now, on the process clock (tests install a fixed one).
    static Date now();
    static Date fromWallTime(WallTime time);
    static Date fromPlistDate(PlistDate date);
    PlistDate toPlistDate() const;

    auto operator<=>(const Date&) const = default;
};

// ICU date and time styles.
enum class DateStyle { None, Short, Medium, Long, Full };

// Formats dates in the current time zone ($TZ), either in a locale's styles or by an ICU
// pattern. Patterns go to ICU unchanged: "yyyy" is the calendar year, "YYYY" the week-based
// year, so callers that mean the calendar year pass "yyyy".
class DateFormatter {
public:
    // The styles of the current locale, or of `locale` (e.g. "en_US").
    static std::optional<DateFormatter> withStyles(DateStyle date, DateStyle time,
                                                   const std::string& locale = {});
    // A pattern in the local zone, with the names of the current locale or of `locale`.
    static std::optional<DateFormatter> withPattern(const std::string& pattern,
                                                    const std::string& locale = {});

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    std::string stringFromDate(Date date) const;

private:
    struct Impl;
    explicit DateFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::text
