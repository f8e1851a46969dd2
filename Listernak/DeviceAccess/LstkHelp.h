// Help pages from a help folder: "HelpTOC.plist" maps page keys to page files, which open with
// the desktop's default application.
#pragma once

namespace platform::workspace {
class Workspace;
}

namespace Lstk {

class UHelpUtils {
public:
    // The page of the key ("TITLE_PAGE" when null) in the folder (the main bundle's "WebHelp"
    // when null); a missing folder, table, key or page does nothing.
    static void OpenPageFromHelpBook(const char* pageKey, const char* helpFolder);
    // Opens pages through this workspace (not owned; null for the shared one). For tests.
    static void SetWorkspaceForTesting(const platform::workspace::Workspace* workspace);
};

}  // namespace Lstk
