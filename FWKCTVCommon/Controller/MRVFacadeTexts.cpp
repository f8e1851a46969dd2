/*
 * Resolves texts through the library's or the application's bundle. The library's bundle is
 * searched for among the loaded frameworks on every call, and a bundle not found is replaced by a
 * default-constructed BundleInfo.
 */
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"

#include "FWKCTVCommon/Classes/MRVBundleTexts.h"

std::optional<platform::BundleInfo> mrvLibraryBundle() {
    for (const auto& framework : platform::loadedFrameworks()) {
        if (framework.identifier == kMRVLibraryBundleIdentifier) return framework;
    }
    return std::nullopt;
}

std::string mrvLibraryString(std::string_view key) {
    return mrvTextOrKey(mrvLibraryBundle().value_or(platform::BundleInfo{}), key);
}

std::string mrvMainBundleButtonTitle(std::string_view key) {
    return mrvTextOrEmpty(platform::mainBundle().value_or(platform::BundleInfo{}), key);
}
