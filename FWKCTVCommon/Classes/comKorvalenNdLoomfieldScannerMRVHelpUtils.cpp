/*
 * Finds the help folder in a bundle's resources, looks a page key up in its table of contents and
 * hands the page's file to the desktop's viewer. Each step returns early when its input is
 * missing, so the viewer is called only with a path that exists and is not a folder. The one
 * shared state is the test workspace pointer, read at the moment a page is opened.
 */
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"

#include <atomic>
#include <filesystem>

#include "platform/bundle/BundleResources.h"
#include "platform/plist/PlistValue.h"
#include "platform/workspace/Workspace.h"

namespace {

// Atomic, so a test may set it while another thread opens a page; the object must outlive its use
// here.
std::atomic<const platform::workspace::Workspace*> testWorkspace{nullptr};

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool isPlainFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

}  // namespace

std::optional<std::string> comKorvalenNdLoomfieldScannerMRVHelpUtils::createHelpBookPathFromBundle(
    const std::optional<platform::BundleInfo>& bundle) {
    const auto chosen = bundle ? bundle : platform::mainBundle();
    if (!chosen) return std::nullopt;
    auto path = platform::pathForResource_ofType(*chosen, "WebHelp", "");
    if (!path || !isFolder(*path)) return std::nullopt;
    return path;
}

void comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(
    const std::optional<std::string>& pageKey, const std::optional<std::string>& folder) {
    const auto helpFolder = folder ? folder : createHelpBookPathFromBundle(std::nullopt);
    if (!helpFolder) return;
    const auto contents = platform::PlistValue::readFile(*helpFolder + "/HelpTOC.plist");
    const auto* pages = contents ? contents->asDictionary() : nullptr;
    if (pages == nullptr || pages->empty()) return;
    // Only a missing key falls back to TITLE_PAGE; a key that the table lacks opens nothing.
    const auto* page = contents->find(pageKey.value_or("TITLE_PAGE"));
    const std::string* file = page != nullptr ? page->asString() : nullptr;
    if (file == nullptr || file->empty()) return;
    const std::string path = *helpFolder + "/" + *file;
    if (!isPlainFile(path)) return;
    const auto* workspace = testWorkspace.load();
    (workspace != nullptr ? *workspace : platform::workspace::Workspace::sharedWorkspace())
        .openFile(path);
}

void comKorvalenNdLoomfieldScannerMRVHelpUtils::setWorkspaceForTesting(
    const platform::workspace::Workspace* workspace) {
    testWorkspace = workspace;
}
