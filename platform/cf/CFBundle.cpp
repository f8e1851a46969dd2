// Bundles: folders with "Contents/Info.plist", resources in "Contents/Resources", and an
// executable loaded with dlopen. By identifier, a bundle is found in the platform's bundle
// registry, among the bundles made so far, or among the frameworks of the install root. A
// bundle object lives as long as the process, as the original's bundles do.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/bundle/LoadableModule.h"
#include "platform/cf/CFPropertyListObject.h"
#include "platform/cf/CFStringObject.h"
#include "platform/cf/CFURLObject.h"
#include "platform/paths/InstallPaths.h"

// The object behind a CFBundleRef, made only by bundleAt, which keeps one for each folder path.
struct CFBundleObject final : cfimpl::Object {
    CFBundleObject() : Object(true) {}
    platform::BundleInfo info;
    // Stays null when neither the registry nor the Info.plist names an identifier.
    CFStringRef identifier = nullptr;
    // Empty rather than null when there is no usable Info.plist, so readers need no separate case.
    CFDictionaryRef infoDictionary = nullptr;
    // The dlopen handle; null until CFBundleLoadExecutable succeeds.
    void* handle = nullptr;
    CFTypeID typeID() const override { return cfimpl::kBundleType; }
    std::string describe() const override { return info.path; }
};

namespace {

// Guards the map below and the loading of a bundle's executable. It is not recursive, so a
// function that holds it must not call bundleAt or madeWithIdentifier.
std::mutex bundlesLock;
std::map<std::string, CFBundleObject*>& bundlesByPath() {
    // Never destroyed, so bundle references stay usable while the process exits.
    static auto* bundles = new std::map<std::string, CFBundleObject*>;
    return *bundles;
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<platform::PlistValue> readInfo(const std::string& folder) {
    // The first place that can be read wins; the second serves folders that have no "Contents"
    // level.
    for (const char* place : {"/Contents/Info.plist", "/Resources/Info.plist"}) {
        if (auto value = platform::PlistValue::readFile(folder + place)) return value;
    }
    return std::nullopt;
}

// One object per folder; the identifier comes from the registry or the Info.plist.
CFBundleObject* bundleAt(const std::string& path, const std::string& knownIdentifier) {
    const std::lock_guard<std::mutex> hold(bundlesLock);
    auto& bundles = bundlesByPath();
    // The path is compared as text. For a folder already known, knownIdentifier is ignored and the
    // first identifier stays.
    if (auto found = bundles.find(path); found != bundles.end()) return found->second;
    auto b = std::make_unique<CFBundleObject>();
    b->info.path = path;
    b->info.identifier = knownIdentifier;
    const auto info = readInfo(path);
    // An identifier from the registry takes precedence; the Info.plist is asked only when none was
    // given.
    if (b->info.identifier.empty() && info) {
        if (const auto* id = info->find("CFBundleIdentifier"); id && id->asString()) {
            b->info.identifier = *id->asString();
        }
    }
    if (!b->info.identifier.empty()) {
        b->identifier = cfimpl::newStringFromUtf8(b->info.identifier);
        if (b->identifier == nullptr) return nullptr;
    }
    // A missing Info.plist, or one whose top value is not a dictionary, becomes an empty
    // dictionary, and the bundle is still made.
    b->infoDictionary = static_cast<CFDictionaryRef>(cfimpl::newObjectFromPlist(
        info && info->asDictionary() ? *info : platform::PlistValue::dictionary(), false));
    if (b->infoDictionary == nullptr) return nullptr;
    // From here on the map holds the object and nothing removes it, so callers may keep plain
    // pointers.
    CFBundleObject* kept = b.release();
    bundles.emplace(path, kept);
    return kept;
}

// A bundle made earlier in the process (by URL) with that identifier.
CFBundleObject* madeWithIdentifier(const std::string& identifier) {
    const std::lock_guard<std::mutex> hold(bundlesLock);
    // The map is sorted by path, so if two folders share an identifier, the one with the lower
    // path is answered.
    for (const auto& [path, b] : bundlesByPath()) {
        if (b->info.identifier == identifier) return b;
    }
    return nullptr;
}

// A framework of "<install root>/Frameworks" whose Info.plist names the identifier.
CFBundleObject* installedFrameworkWithIdentifier(const std::string& identifier) {
    const std::string folder = platform::paths::installRoot() + "/Frameworks";
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return nullptr;
    std::optional<std::string> match;
    // readdir promises no order, so with two frameworks of the same identifier either may be the
    // match.
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(".framework")) continue;
        const auto info = readInfo(folder + "/" + name);
        const auto* id = info ? info->find("CFBundleIdentifier") : nullptr;
        if (id != nullptr && id->asString() && *id->asString() == identifier) {
            // Only noted here, so that the directory is closed before the bundle is made.
            match = folder + "/" + name;
            break;
        }
    }
    closedir(directory);
    return match ? bundleAt(*match, identifier) : nullptr;
}

CFBundleObject* bundle(CFBundleRef ref) {
    // A CFBundleRef points to a const object, but loading has to store the handle in it, so the
    // const is dropped here.
    return const_cast<CFBundleObject*>(cfimpl::as<CFBundleObject>(ref, cfimpl::kBundleType));
}

std::string utf8(CFStringRef s) {
    const CFStringObject* o = cfimpl::string(s);
    // A null string becomes an empty one, which lets callers pass optional arguments straight
    // through.
    return o == nullptr ? std::string() : cfimpl::utf8FromUtf16Lossy(o->text);
}

// Takes the file name from CFBundleExecutable, or else from the folder name, and answers the first
// candidate that is a regular file.
std::optional<std::string> executablePath(const CFBundleObject& b) {
    std::string name;
    const void* value = CFDictionaryGetValue(b.infoDictionary, CFSTR("CFBundleExecutable"));
    if (CFGetTypeID(value) == CFStringGetTypeID()) name = utf8(static_cast<CFStringRef>(value));
    // A name with a slash could lead out of the bundle, so it is dropped like a missing one.
    if (name.empty() || name.find('/') != std::string::npos) {
        const auto slash = b.info.path.find_last_of('/');
        name = b.info.path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Cuts at the first dot: "/opt/One.framework" gives "One", and "/opt/My.Tool.framework"
        // gives "My".
        name = name.substr(0, name.find('.'));
    }
    // "Contents/MacOS" is tried before the top of the bundle folder.
    for (const std::string& candidate :
         {b.info.path + "/Contents/MacOS/" + name, b.info.path + "/" + name}) {
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

using cfimpl::guarded;

extern "C" {

CFTypeID CFBundleGetTypeID(void) { return cfimpl::kBundleType; }

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    return guarded<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
        const std::string wanted = utf8(identifier);
        // Stops here for a null or empty identifier, which would otherwise match bundles that have
        // none.
        if (wanted.empty()) return nullptr;
        std::vector<platform::BundleInfo> known = platform::loadedFrameworks();
        // Put in front, so the main bundle wins over a framework with the same identifier.
        if (auto main = platform::mainBundle()) known.insert(known.begin(), *main);
        for (const auto& info : known) {
            if (info.identifier == wanted) return bundleAt(info.path, info.identifier);
        }
        if (CFBundleObject* made = madeWithIdentifier(wanted)) return made;
        return installedFrameworkWithIdentifier(wanted);
    });
}

CFBundleRef CFBundleGetMainBundle(void) {
    return guarded<CFBundleRef>(nullptr, []() -> CFBundleRef {
        const auto main = platform::mainBundle();
        return main ? bundleAt(main->path, main->identifier) : nullptr;
    });
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef url) {
    const CFURLObject* u = cfimpl::url(url);
    if (u == nullptr) return nullptr;
    return guarded<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
        const auto path = cfimpl::filePath(*u);
        if (!path || !isFolder(*path)) return nullptr;
        // No identifier is known for a plain folder, so bundleAt reads it from the Info.plist. An
        // existing folder without one still gives a bundle.
        return bundleAt(*path, "");
    });
}

CFStringRef CFBundleGetIdentifier(CFBundleRef ref) {
    const CFBundleObject* b = bundle(ref);
    // Answers the bundle's own string without a retain, so the caller must not release it.
    return b == nullptr ? nullptr : b->identifier;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef ref) {
    const CFBundleObject* b = bundle(ref);
    if (b == nullptr) return nullptr;
    return guarded<CFURLRef>(nullptr, [&] { return cfimpl::newFileURL(b->info.path, true); });
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef ref) {
    const CFBundleObject* b = bundle(ref);
    if (b == nullptr) return nullptr;
    return guarded<CFURLRef>(nullptr, [&] {
        // Built from the path alone; the folder need not exist.
        return cfimpl::newFileURL(b->info.path + "/Contents/Resources", true);
    });
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef ref) {
    const CFBundleObject* b = bundle(ref);
    return b == nullptr ? nullptr : b->infoDictionary;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef ref, CFStringRef key) {
    // A null bundle gives a null dictionary, and CFDictionaryGetValue answers nullptr for that.
    return CFDictionaryGetValue(CFBundleGetInfoDictionary(ref), key);
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef ref, CFStringRef key, CFStringRef value,
                                        CFStringRef table) {
    const CFBundleObject* b = bundle(ref);
    if (b == nullptr || key == nullptr) return nullptr;
    return guarded<CFStringRef>(nullptr, [&] {
        // A null value or table arrives as an empty string: the key then stands in for a missing
        // text, and the table is "Localizable".
        const std::string text = platform::localizedStringForKey_value_table(
            b->info, utf8(key), utf8(value), utf8(table));
        return cfimpl::newStringFromUtf8(text);
    });
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef ref, CFStringRef name, CFStringRef type,
                                 CFStringRef subFolder) {
    const CFBundleObject* b = bundle(ref);
    // Lookup in a subfolder is not offered, so a request for one answers nullptr instead of a file
    // from another place.
    if (b == nullptr || name == nullptr || subFolder != nullptr) return nullptr;
    return guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        const auto path = platform::pathForResource_ofType(b->info, utf8(name), utf8(type));
        // The disk decides whether the URL is marked as a folder, since a resource can be either.
        return path ? cfimpl::newFileURL(*path, isFolder(*path)) : nullptr;
    });
}

Boolean CFBundleLoadExecutable(CFBundleRef ref) {
    CFBundleObject* b = bundle(ref);
    if (b == nullptr) return false;
    return guarded(false, [&] {
        // Held across the check and the load, so two threads cannot both load the same bundle.
        const std::lock_guard<std::mutex> hold(bundlesLock);
        if (b->handle != nullptr) return true;
        const auto path = executablePath(*b);
        if (!path) return false;
        // A failed load leaves the handle null, so a later call tries again.
        b->handle = platform::loadModule(*path);
        return b->handle != nullptr;
    });
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef ref) {
    const CFBundleObject* b = bundle(ref);
    return b != nullptr && b->handle != nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef ref, CFStringRef name) {
    CFBundleObject* b = bundle(ref);
    // Loads the executable on first use, so the handle is set before dlsym reads it.
    if (b == nullptr || name == nullptr || !CFBundleLoadExecutable(ref)) return nullptr;
    // Unlike moduleSymbol, this also answers symbols that the module's dependencies define.
    return guarded<void*>(nullptr, [&] { return dlsym(b->handle, utf8(name).c_str()); });
}

}  // extern "C"
