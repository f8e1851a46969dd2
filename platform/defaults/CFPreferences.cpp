/*
 * Keeps preference domains in memory, keyed by the path of their property list, and merges local
 * changes into the file on request. A get or set loads its domain on first use; changes collect in
 * `pending` and mask the loaded values until a synchronisation writes them. One mutex guards the
 * whole store, file reads and writes included.
 */
#include "platform/defaults/CFPreferences.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/paths/InstallPaths.h"

namespace platform {
namespace {

// `values` is the file as last read. In `pending`, an entry without a value marks a removal, which
// differs from having no entry at all.
struct Domain {
    bool loaded = false;
    PlistValue::Dictionary values;
    std::map<std::string, std::optional<PlistValue>, std::less<>> pending;
};

struct Store {
    std::mutex mutex;
    std::map<std::string, Domain, std::less<>> domains;  // by file path
};

Store& store() {
    // Never freed, so preferences stay usable from static destructors.
    static auto* s = new Store;
    return *s;
}

// Names become part of a file name, so a slash, a NUL or a leading dot is refused. The global
// domain's file name starts with a dot and can therefore be reached only through its constant.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name[0] != '.' &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The machine's id (/etc/machine-id), else its host name: what tells this host's files apart.
std::string hostIdentifier() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in >> id && isPlainName(id)) return id;
    // Zero-filled and passed one byte short, so the name is terminated even if it gets truncated.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && isPlainName(name)) return name;
    return "localhost";
}

PlistValue::Dictionary readDomain(const std::string& path) {
    auto value = PlistValue::readFile(path);
    // A file that cannot be read, or whose top level is no dictionary, counts as an empty domain.
    if (!value || value->asDictionary() == nullptr) return {};
    return *value->asDictionary();
}

// The caller must hold the store's mutex, also while using the returned reference. Adding other
// domains does not move this one, as map nodes stay in place.
Domain& loadedDomain(const std::string& path) {
    Domain& domain = store().domains[path];
    if (!domain.loaded) {
        domain.values = readDomain(path);
        domain.loaded = true;
    }
    return domain;
}

}  // namespace

std::optional<std::string> CFPreferencesDomainPath(std::string_view application,
                                                   std::string_view user, std::string_view host) {
    std::string name;
    if (application == kCFPreferencesAnyApplication) {
        name = ".GlobalPreferences";
    } else if (isPlainName(application)) {
        name = application;
    } else {
        return std::nullopt;
    }
    std::string folder;
    if (user == kCFPreferencesCurrentUser) {
        folder = paths::userLibraryFolder() + "/Preferences";
    } else if (user == kCFPreferencesAnyUser) {
        folder = paths::installRoot() + "/Library/Preferences";
    } else {
        return std::nullopt;
    }
    if (host == kCFPreferencesCurrentHost)
        return folder + "/ByHost/" + name + "." + hostIdentifier() + ".plist";
    if (host == kCFPreferencesAnyHost) return folder + "/" + name + ".plist";
    return std::nullopt;
}

std::optional<PlistValue> CFPreferencesCopyValue(std::string_view key, std::string_view application,
                                                 std::string_view user, std::string_view host) {
    const auto path = CFPreferencesDomainPath(application, user, host);
    if (!path) return std::nullopt;
    const std::lock_guard<std::mutex> hold(store().mutex);
    Domain& domain = loadedDomain(*path);
    // Pending changes come first. A pending removal returns none here, even though `values` still
    // has the key.
    if (auto change = domain.pending.find(key); change != domain.pending.end()) {
        return change->second;
    }
    auto found = domain.values.find(key);
    if (found == domain.values.end()) return std::nullopt;
    return found->second;
}

void CFPreferencesSetValue(std::string_view key, std::optional<PlistValue> value,
                           std::string_view application, std::string_view user,
                           std::string_view host) {
    const auto path = CFPreferencesDomainPath(application, user, host);
    if (!path || key.empty()) return;
    const std::lock_guard<std::mutex> hold(store().mutex);
    // A later change to the same key replaces the earlier one, so only the last is written.
    loadedDomain(*path).pending.insert_or_assign(std::string(key), std::move(value));
}

bool CFPreferencesSynchronize(std::string_view application, std::string_view user,
                              std::string_view host) {
    const auto path = CFPreferencesDomainPath(application, user, host);
    if (!path) return false;
    const std::lock_guard<std::mutex> hold(store().mutex);
    Domain& domain = loadedDomain(*path);
    // Other processes' keys in the file are kept; this process's changes go over them.
    PlistValue::Dictionary merged = readDomain(*path);
    // With nothing pending the file is left alone and the call just refreshes `values`. Example:
    // the file now holds a=1 and b=3, and pending removes a and sets c=4; the result is b=3 and
    // c=4.
    if (!domain.pending.empty()) {
        for (const auto& [key, value] : domain.pending) {
            if (value) {
                merged.insert_or_assign(key, *value);
            } else if (auto found = merged.find(key); found != merged.end()) {
                merged.erase(found);
            }
        }
        // The error is dropped because the result of the write below decides the outcome.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);
        // Returning before `pending` is cleared keeps the changes for another attempt and leaves
        // `values` as it was.
        if (!PlistValue::dictionary(merged).writeFile(*path, PlistFormat::Binary)) return false;
        domain.pending.clear();
    }
    domain.values = std::move(merged);
    return true;
}

void CFPreferencesResetForTesting() {
    const std::lock_guard<std::mutex> hold(store().mutex);
    // Pending changes that were not synchronised are lost; the next access reads the file again.
    store().domains.clear();
}

}  // namespace platform
