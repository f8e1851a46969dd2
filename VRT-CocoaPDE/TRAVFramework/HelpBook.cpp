/*
 * Connects a bundle's help book to the help viewer: it registers the bundle path, opens pages by
 * book name, and edits the user's registration list on disk. The two page openers differ in where
 * the name comes from, a localised string or the bundle's Info.plist. Removal loads the whole
 * list, changes it in memory and writes it back only at the end, so an early return leaves the
 * file as it was.
 */
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "VRT-CocoaPDE/TRAVFramework/PlugInIdentity.h"
#include "platform/bundle/BundleResources.h"
#include "platform/plist/PlistValue.h"

namespace trav {
namespace {

constexpr std::string_view kNoTranslation = "no translation";

// Looks at the first record only; gives nothing when the value is not a list, the list is empty or
// "url" holds no text. The text is copied, so it stays usable after the entry is erased.
std::optional<std::string> firstBookURL(const platform::PlistValue& records) {
    const auto* list = records.asArray();
    if (list == nullptr || list->empty()) return std::nullopt;
    const platform::PlistValue* url = list->front().find("url");
    if (url == nullptr || url->asString() == nullptr) return std::nullopt;
    return *url->asString();
}

}  // namespace

OSStatus RegisterMyHelpBook() {
    const auto bundle = GetAppBundleRef();
    if (!bundle || bundle->path.empty()) return platform::help::kHelpFileNotFound;
    return platform::help::AHRegisterHelpBookWithURL(bundle->path);
}

void RegisterHelpBook(const platform::BundleInfo* bundle) {
    if (bundle != nullptr) platform::help::AHRegisterHelpBookWithURL(bundle->path);
}

OSStatus GotoHelpPage(const platform::BundleInfo* bundle, const std::string& page,
                      const std::optional<std::string>& anchor, const std::string& bookNameKey) {
    if (bundle == nullptr) return platform::help::kHelpFileNotFound;
    try {
        const std::string name =
            platform::localizedStringForKey_value_table(*bundle, bookNameKey, kNoTranslation, "");
        if (name.empty()) return platform::help::kHelpFileNotFound;
        return platform::help::AHGotoPage(name, page, anchor);
    } catch (...) {
        // An exception from the lookup or the viewer ends as the same code as a missing book, so
        // none reaches the caller.
        return platform::help::kHelpFileNotFound;
    }
}

void GotoHelpPage(const platform::BundleInfo* bundle, const std::string& page,
                  const std::optional<std::string>& anchor) {
    if (bundle == nullptr) return;
    try {
        // Read from disk on each call, so no earlier registration or cached name is needed here.
        const auto info = platform::PlistValue::readFile(bundle->path + "/Contents/Info.plist");
        const platform::PlistValue* name = info ? info->find("CFBundleHelpBookName") : nullptr;
        if (name == nullptr || name->asString() == nullptr) return;
        platform::help::AHGotoPage(*name->asString(), page, anchor);
    } catch (...) {
    }
}

void RemoveHelpCacheForBundleID(const std::optional<std::string>& bundleIdentifier) {
    if (!bundleIdentifier) return;
    try {
        const std::string path = platform::help::helpRegistryPath();
        auto registry = platform::PlistValue::readFile(path);
        if (!registry || registry->asDictionary() == nullptr) return;
        // Points into `registry`, so erasing through it changes the tree that is written at the
        // end.
        platform::PlistValue* books = nullptr;
        if (auto found = registry->asDictionary()->find("RegisteredBooks");
            found != registry->asDictionary()->end()) {
            books = &found->second;
        }
        if (books == nullptr || books->asDictionary() == nullptr) return;
        auto entry = books->asDictionary()->find(*bundleIdentifier);
        if (entry == books->asDictionary()->end()) return;
        const auto url = firstBookURL(entry->second);
        // A book at ".../English.lproj/Help" is removed, while one at ".../Resources/Help" keeps
        // its registration.
        if (!url || url->find(".lproj") == std::string::npos) return;
        books->asDictionary()->erase(entry);
        // The identifier is also listed in a separate order array; its first occurrence goes too,
        // so that both places agree. A missing or differently typed array is passed over.
        if (auto order = registry->asDictionary()->find("RegistrationOrder");
            order != registry->asDictionary()->end() && order->second.asArray() != nullptr) {
            auto& ids = *order->second.asArray();
            const auto first =
                std::find(ids.begin(), ids.end(), platform::PlistValue::string(*bundleIdentifier));
            if (first != ids.end()) ids.erase(first);
        }
        // Serialised once as a check: an empty result stops here, before the existing file is
        // touched.
        const auto xml = registry->serialize(platform::PlistFormat::Xml);
        if (xml.empty()) {
            std::fputs("Illegal Property List.\n", stderr);
            return;
        }
        registry->writeFile(path, platform::PlistFormat::Xml);
    } catch (...) {
    }
}

}  // namespace trav
