#include "FWKCTVCommon/Classes/MRVBundleTexts.h"

#include "platform/bundle/BundleResources.h"

namespace {
// A value no table holds: tells a missing key from a present one.
constexpr std::string_view kMissing = "\x1f";
}  // namespace

std::string mrvTextOrKey(const platform::BundleInfo& bundle, std::string_view key) {
    if (bundle.path.empty()) return std::string(key);
    return platform::localizedStringForKey_value_table(bundle, key, key, "");
}

std::string mrvTextOrEmpty(const platform::BundleInfo& bundle, std::string_view key) {
    if (bundle.path.empty()) return {};
    std::string text = platform::localizedStringForKey_value_table(bundle, key, kMissing, "");
    return text == kMissing ? std::string() : text;
}
