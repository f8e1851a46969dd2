#include "FWKCTVCommon/Model/MRVMyFaxTime.h"

namespace {

std::string formatWith(const std::optional<platform::text::DateFormatter>& formatter,
                       const std::optional<platform::text::Date>& time) {
    if (!time || !formatter) return {};
    return formatter->stringFromDate(*time);
}

}  // namespace

// Making an ICU formatter costs far more than formatting one date, and lists format every
// record's time: one formatter per thread serves them all.
std::string mrvMyFaxTimestampString(const std::optional<platform::text::Date>& time) {
    if (!time) return {};
    thread_local const auto formatter = platform::text::DateFormatter::withStyles(
        platform::text::DateStyle::Short, platform::text::DateStyle::Short);
    return formatWith(formatter, time);
}

std::string mrvMyFaxTimestampStringForSorting(const std::optional<platform::text::Date>& time) {
    if (!time) return {};
    thread_local const auto formatter =
        platform::text::DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss.SSS");
    return formatWith(formatter, time);
}
