// The time texts of the PC-fax kinds, the only kinds that keep the time of their last edit.
#pragma once

#include <optional>
#include <string>

#include "platform/text/Date.h"

// The user's short date and short time style; empty for no time.
std::string mrvMyFaxTimestampString(const std::optional<platform::text::Date>& time);
// A key that sorts by time: calendar year first ("yyyy", never the week-based "YYYY", which
// puts the last days of December into the next year). Empty for no time.
std::string mrvMyFaxTimestampStringForSorting(const std::optional<platform::text::Date>& time);
