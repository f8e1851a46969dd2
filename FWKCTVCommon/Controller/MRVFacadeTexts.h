// Texts and resources of the address-book library's own bundle, and the button titles of the
// running application.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/Bundle.h"

inline constexpr std::string_view kMRVLibraryBundleIdentifier =
    "com.korvalen.nd.loomfield.framework.QUANDRELZU";

// The library's bundle as registered when the library was loaded; none before.
std::optional<platform::BundleInfo> mrvLibraryBundle();
// The text of `key` in the library's table; the key itself when missing.
std::string mrvLibraryString(std::string_view key);
// The text of `key` in the main bundle's table; the empty text when missing.
std::string mrvMainBundleButtonTitle(std::string_view key);
