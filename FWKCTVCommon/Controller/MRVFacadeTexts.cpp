#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"

#include "platform/bundle/BundleResources.h"

namespace {
// A value no table holds: tells a missing key from a present one.
constexpr std::string_view kMissing = "\x1f";
}  // namespace

std::optional<platform::BundleInfo> mrvLibraryBundle() {
    for (const auto& framework : platform::loadedFrameworks()) {
        if (framework.identifier == kMRVLibraryBundleIdentifier) return framework;
    }
    return std::nullopt;
}

std::string mrvLibraryString(std::string_view key) {
    const auto bundle = mrvLibraryBundle();
    if (!bundle) return std::string(key);
    return platform::localizedStringForKey_value_table(*bundle, key, key, "");
}

std::string mrvStringOrEmpty(const std::optional<platform::BundleInfo>& bundle,
                             std::string_view key) {
    if (!bundle) return {};
    std::string text = platform::localizedStringForKey_value_table(*bundle, key, kMissing, "");
    return text == kMissing ? std::string() : text;
}

std::string mrvMainBundleButtonTitle(std::string_view key) {
    return mrvStringOrEmpty(platform::mainBundle(), key);
}
