// Texts and images of the running application's bundle, which holds the record model's labels,
// messages and kind icons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/BundleResources.h"

// The text of `key` in the main bundle's default table; `fallback` when the key is missing, or
// the key itself when there is no fallback (also without a main bundle).
std::string mrvLocalizedString(std::string_view key, std::string_view fallback = {});

// The main bundle's image of that name; none when there is none.
std::optional<platform::BundleImage> mrvImageNamed(std::string_view name);
