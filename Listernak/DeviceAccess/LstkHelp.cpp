/*
 * Opens a help page through a lookup in a property list. The key leads to a file name, the name to
 * a path, and the path goes to the workspace only if stat finds it; each step that yields nothing
 * ends the call silently.
 */
#include "Listernak/DeviceAccess/LstkHelp.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/plist/PlistValue.h"
#include "platform/workspace/Workspace.h"

namespace Lstk {
namespace {

// Null selects the shared workspace; otherwise the object must outlive every later call that opens
// a page.
const platform::workspace::Workspace* workspaceForTesting = nullptr;

std::optional<std::string> MainBundleHelpFolder() {
    const std::optional<platform::BundleInfo> bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    return platform::pathForResource_ofType(*bundle, "WebHelp", "");
}

}  // namespace

void UHelpUtils::OpenPageFromHelpBook(const char* pageKey, const char* helpFolder) {
    const std::optional<std::string> folder =
        helpFolder != nullptr ? std::optional<std::string>(helpFolder) : MainBundleHelpFolder();
    if (!folder) return;
    const std::optional<platform::PlistValue> table =
        platform::PlistValue::readFile(*folder + "/HelpTOC.plist");
    if (!table) return;
    const platform::PlistValue* page = table->find(pageKey != nullptr ? pageKey : "TITLE_PAGE");
    if (page == nullptr || page->asString() == nullptr || page->asString()->empty()) return;
    // An absolute entry is used as it is; with folder "/h", the entry "a.html" becomes
    // "/h/a.html".
    const std::string path =
        page->asString()->front() == '/' ? *page->asString() : *folder + "/" + *page->asString();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    const auto& workspace = workspaceForTesting != nullptr
                                ? *workspaceForTesting
                                : platform::workspace::Workspace::sharedWorkspace();
    workspace.openFile(path);
}

void UHelpUtils::SetWorkspaceForTesting(const platform::workspace::Workspace* workspace) {
    workspaceForTesting = workspace;
}

}  // namespace Lstk
