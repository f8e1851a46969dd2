#include "FWKCTVCommon/Model/MRVMyFaxTime.h"

namespace {

std::string formatWith(const std::optional<platform::text::DateFormatter>& formatter,
                       const std::optional<platform::text::Date>& time) {
    if (!time || !formatter) return {};
    return formatter->stringFromDate(*time);
}

}  // namespace

std::string mrvMyFaxTimestampString(const std::optional<platform::text::Date>& time) {
    return formatWith(platform::text::DateFormatter::withStyles(platform::text::DateStyle::Short,
                                                                platform::text::DateStyle::Short),
                      time);
}

std::string mrvMyFaxTimestampStringForSorting(const std::optional<platform::text::Date>& time) {
    return formatWith(platform::text::DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss.SSS"), time);
}
