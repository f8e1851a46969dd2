// Runtime strings to and from the project's text type (UTF-8, absent as none).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/CFRuntime.h"

namespace platform::cf {

// The string's text; none for NULL or for a string holding a lone surrogate, which has no
// UTF-8 form.
std::optional<std::string> toText(CFStringRef string);
// A new string (caller owns); NULL for text that is not well-formed UTF-8.
CFStringRef createString(std::string_view text);
// As createString; NULL stands for none.
CFStringRef createString(const std::optional<std::string>& text);

}  // namespace platform::cf
