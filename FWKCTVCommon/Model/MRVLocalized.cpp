/*
 * Asks for the main bundle at each call and keeps nothing in between; without a bundle, texts
 * still come out readable while images are simply none.
 */
#include "FWKCTVCommon/Model/MRVLocalized.h"

#include "platform/bundle/Bundle.h"

std::string mrvLocalizedString(std::string_view key, std::string_view fallback) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::string(fallback.empty() ? key : fallback);
    return platform::localizedStringForKey_value_table(*bundle, key, fallback, "");
}

std::optional<platform::BundleImage> mrvImageNamed(std::string_view name) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    return platform::imageNamed(*bundle, name);
}
