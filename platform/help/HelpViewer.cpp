/*
 * Records a bundle's help book in a property list of the user's library and opens pages of
 * recorded books through the workspace. Registration takes the names from the bundle's Info.plist,
 * finds the book's folder among the resources and stores it as a file URL under the bundle
 * identifier. Opening goes the other way, from book name to folder, from folder and page to a
 * file, and from there to the viewer. The registry file is all that links the two, so a book has
 * to be registered before its pages can be opened. Exceptions in either job end as status codes.
 */
#include "platform/help/HelpViewer.h"

#include <sys/stat.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/paths/InstallPaths.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/window/Alert.h"
#include "platform/workspace/Workspace.h"

namespace platform::help {
namespace {

constexpr std::string_view kFileScheme = "file://";

// Null stands both for a missing key and for a value that is not text. The pointer refers to text
// held by `dictionary`, which must outlive its use.
const std::string* textAt(const PlistValue& dictionary, std::string_view key) {
    const PlistValue* value = dictionary.find(key);
    return value != nullptr ? value->asString() : nullptr;
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
// examined does not.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Compares whole path parts, so "a/../b" is caught while "notes..html" passes. The page must not
// be empty, since its first character is read; AHGotoPage tests that first.
bool leavesFolder(const std::string& page) {
    if (page.front() == '/') return true;
    std::size_t start = 0;
    while (start <= page.size()) {
        // The last part has no slash after it: find gives npos, min turns that into the length,
        // and the next start lies past the end and stops the loop. For "a/.." the parts are at 0
        // to 1 and 2 to 4.
        const std::size_t end = std::min(page.find('/', start), page.size());
        if (page.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// The folder of the first book record called `bookName`.
std::optional<std::string> bookFolder(const std::string& bookName) {
    // Read anew for each lookup, so a book registered meanwhile by another process is found.
    const auto registry = PlistValue::readFile(helpRegistryPath());
    const PlistValue* books = registry ? registry->find("RegisteredBooks") : nullptr;
    if (books == nullptr || books->asDictionary() == nullptr) return std::nullopt;
    for (const auto& [identifier, records] : *books->asDictionary()) {
        // Entries of an unexpected shape are passed over, so one of them does not hide the books
        // after it.
        if (records.asArray() == nullptr) continue;
        for (const PlistValue& record : *records.asArray()) {
            const std::string* name = textAt(record, "name");
            const std::string* url = textAt(record, "url");
            if (name != nullptr && *name == bookName && url != nullptr &&
                url->starts_with(kFileScheme)) {
                std::string folder = url->substr(kFileScheme.size());
                while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
                return folder;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string helpRegistryPath() {
    return paths::userLibraryFolder() + "/Preferences/com.apple.help.plist";
}

OSStatus AHRegisterHelpBookWithURL(const std::string& bundleFolder) {
    try {
        const auto info = PlistValue::readFile(bundleFolder + "/Contents/Info.plist");
        if (!info) return kHelpFileNotFound;
        const std::string* identifier = textAt(*info, "CFBundleIdentifier");
        const std::string* name = textAt(*info, "CFBundleHelpBookName");
        const std::string* folderName = textAt(*info, "CFBundleHelpBookFolder");
        // A bundle without an identifier or a book folder counts as having no help book. A missing
        // or empty book name is a parameter error and is tested only after that.
        if (identifier == nullptr || folderName == nullptr) return kHelpFileNotFound;
        if (name == nullptr || name->empty()) return kHelpParamErr;
        const BundleInfo bundle{*identifier, bundleFolder};
        const auto folder = pathForResource_ofType(bundle, *folderName, "");
        if (!folder || !isFolder(*folder)) return kHelpFileNotFound;

        auto registry = PlistValue::readFile(helpRegistryPath());
        // Only an unreadable registry, or one that is not a dictionary, is started afresh;
        // otherwise other books and unrelated keys are carried over into the new file.
        if (!registry || registry->asDictionary() == nullptr) registry = PlistValue::dictionary();
        // This is a copy, so changes to it reach the registry only through the set calls further
        // down. The same holds for `order`.
        PlistValue books = registry->find("RegisteredBooks") != nullptr
                               ? *registry->find("RegisteredBooks")
                               : PlistValue::dictionary();
        if (books.asDictionary() == nullptr) books = PlistValue::dictionary();
        PlistValue::Dictionary record{
            {"name", PlistValue::string(*name)},
            {"url", PlistValue::string(std::string(kFileScheme) + *folder + "/")}};
        // The list of records is replaced by a single one, so registering a bundle again after it
        // has moved updates its folder.
        books.set(*identifier, PlistValue::array({PlistValue::dictionary(std::move(record))}));
        PlistValue order = registry->find("RegistrationOrder") != nullptr
                               ? *registry->find("RegistrationOrder")
                               : PlistValue::array();
        if (order.asArray() == nullptr) order = PlistValue::array();
        auto& ids = *order.asArray();
        // A known identifier keeps its place, so repeated registration does not lengthen the list.
        if (std::find(ids.begin(), ids.end(), PlistValue::string(*identifier)) == ids.end()) {
            ids.push_back(PlistValue::string(*identifier));
        }
        registry->set("RegisteredBooks", std::move(books));
        registry->set("RegistrationOrder", std::move(order));
        std::error_code ignored;
        // The error can be ignored because a folder that could not be made shows as a failed write
        // on the next step.
        std::filesystem::create_directories(paths::userLibraryFolder() + "/Preferences", ignored);
        return registry->writeFile(helpRegistryPath(), PlistFormat::Xml) ? kHelpNoError
                                                                         : kHelpWriteErr;
    } catch (...) {
        return kHelpWriteErr;
    }
}

namespace {

// A help button whose page cannot be shown says so, rather than doing nothing.
void tellNoViewer(const std::string& opener) {
    std::fprintf(stderr, "help: no program to show help pages could be started (%s)\n",
                 opener.c_str());
    // An alert needs a QApplication. With no application object, or only a QCoreApplication, the
    // cast gives null and the message on stderr is all there is.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    ui::Alert alert;
    alert.setAlertStyle(ui::AlertStyle::Warning);
    alert.setMessageText("The help page could not be opened.");
    alert.setInformativeText("No program to show help pages could be started (" + opener + ").");
    alert.runModal();
}

}  // namespace

OSStatus AHGotoPage(const std::string& bookName, const std::string& page,
                    const std::optional<std::string>& anchor) {
    // The empty tests must come before leavesFolder, which reads the first character of the page.
    if (bookName.empty() || page.empty() || leavesFolder(page)) return kHelpParamErr;
    try {
        const auto folder = bookFolder(bookName);
        if (!folder) return kHelpFileNotFound;
        const std::string path = *folder + "/" + page;
        if (!isFile(path)) return kHelpFileNotFound;
        const auto& viewer = workspace::Workspace::sharedWorkspace();
        // A missing anchor is handed on as an empty text.
        if (viewer.openFile(path, anchor.value_or(""))) return kHelpNoError;
        tellNoViewer(viewer.opener());
        // The same code as for a missing page, so callers cannot tell the two apart by status; the
        // difference is that the user has already been told here.
        return kHelpFileNotFound;
    } catch (...) {
        return kHelpFileNotFound;
    }
}

}  // namespace platform::help
