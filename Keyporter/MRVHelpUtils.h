// The help opener under the names this application's code calls it by; the logic is the shared
// one of the address-book tools, built into this program.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

class MRVHelpUtils {
public:
    // The help folder "WebHelp" of the bundle (none: the main bundle); none without one.
    static std::optional<std::string> CreateHelpBookPathFromBundle(
        const std::optional<platform::BundleInfo>& bundle);
    // Opens the page of the key (none: the title page) in the folder (none: the main bundle's).
    static void OpenPageFromHelpBook_withPath(const std::optional<std::string>& pageKey,
                                              const std::optional<std::string>& folder);
};
