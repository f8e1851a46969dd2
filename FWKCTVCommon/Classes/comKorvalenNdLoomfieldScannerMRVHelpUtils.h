// The help of the address-book tools: the folder "WebHelp" in a bundle's resources, whose
// "HelpTOC.plist" maps page keys to page files, opened in the desktop's viewer. Every failure
// ends silently.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

namespace platform::workspace {
class Workspace;
}

class comKorvalenNdLoomfieldScannerMRVHelpUtils {
public:
    // The help folder of the bundle (none: the main bundle); none without one.
    static std::optional<std::string> createHelpBookPathFromBundle(
        const std::optional<platform::BundleInfo>& bundle);
    // Opens the page of the key (none: "TITLE_PAGE") in the folder (none: the main bundle's).
    static void openPageFromHelpBook_withPath(const std::optional<std::string>& pageKey,
                                              const std::optional<std::string>& folder);
    // The workspace that opens pages (not owned; nullptr: the shared one). For tests.
    static void setWorkspaceForTesting(const platform::workspace::Workspace* workspace);
};
