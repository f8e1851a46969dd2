/*
 * Looks up each text in the main bundle at the time of the call; without a bundle, titles use
 * their fallback and messages show their key.
 */
#include "Keyporter/MRVSetupTexts.h"

#include "platform/bundle/BundleResources.h"

std::string setupUIString(std::string_view key, std::string_view fallback) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::string(fallback);
    return platform::localizedStringForKey_value_table(*bundle, key, fallback, "UI");
}

std::string setupMessage(std::string_view key) {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::string(key);
    return platform::localizedStringForKey_value_table(*bundle, key, "", "");
}
