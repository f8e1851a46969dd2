/*
 * Finds files in a bundle's resources and reads texts, images and Info.plist values from them.
 * pathForResource_ofType does the searching, trying the folders of preferredLocalizations in order
 * and then the resources folder; string and image lookups both go through it. String tables are
 * cached by file path for the life of the process behind a mutex, whereas Info.plist is read again
 * on every call.
 */
#include "platform/bundle/BundleResources.h"

#include <sys/stat.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/plist/PlistValue.h"

namespace platform {
namespace {

using StringTable = std::map<std::string, std::string, std::less<>>;

struct TableCache {
    std::mutex mutex;
    std::map<std::string, StringTable, std::less<>> tables;  // by file path
};

TableCache& tableCache() {
    static TableCache* cache = new TableCache;
    return *cache;
}

// Keeps a lookup inside its folder: no separators, no dot folders, and no NUL, which would cut the
// path short when passed to stat. An empty part passes, since a type may be empty.
bool isPlainName(std::string_view part) {
    return part != "." && part != ".." && part.find('/') == std::string_view::npos &&
           part.find('\0') == std::string_view::npos;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// An unreadable file or one that is not a dictionary gives an empty table, and entries that are
// not texts are skipped.
StringTable readTable(const std::string& path) {
    StringTable table;
    const auto value = PlistValue::readFile(path);
    if (!value || value->asDictionary() == nullptr) return table;
    for (const auto& [key, text] : *value->asDictionary()) {
        if (const auto* s = text.asString()) table.emplace(key, *s);
    }
    return table;
}

std::optional<std::string> lookUp(const std::string& path, std::string_view key) {
    TableCache& cache = tableCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.tables.find(path);
    // Read under the lock, so threads asking for the same new table read it once. Empty results
    // are cached too, so a file that failed to read is not tried again until the cache is reset.
    if (it == cache.tables.end()) it = cache.tables.emplace(path, readTable(path)).first;
    if (auto entry = it->second.find(key); entry != it->second.end()) return entry->second;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> preferredLocalizations() {
    std::vector<std::string> languages;
    // Skips duplicates: for en_US the list is en_US, en, English, while de_AT gives de_AT, de, en,
    // English.
    auto add = [&](std::string language) {
        if (!language.empty() &&
            std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(std::move(language));
        }
    };
    char language[ULOC_LANG_CAPACITY] = {};
    char country[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(nullptr, language, sizeof language, &status);
    // A separate status, so that a failure to get the region still leaves the plain language
    // usable.
    UErrorCode countryStatus = U_ZERO_ERROR;
    uloc_getCountry(nullptr, country, sizeof country, &countryStatus);
    if (U_SUCCESS(status) && language[0] != '\0') {
        if (U_SUCCESS(countryStatus) && country[0] != '\0') {
            add(std::string(language) + "_" + country);
        }
        add(language);
    }
    add("en");
    add("English");
    return languages;
}

std::optional<std::string> pathForResource_ofType(const BundleInfo& bundle, std::string_view name,
                                                  std::string_view type) {
    // Only the name must be non-empty. The check comes before any path is built, so "../x" is
    // refused without touching the disk.
    if (name.empty() || !isPlainName(name) || !isPlainName(type)) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    const std::string resources = bundle.path + "/Contents/Resources/";
    for (const std::string& language : preferredLocalizations()) {
        std::string candidate = resources + language + ".lproj/" + file;
        if (exists(candidate)) return candidate;
    }
    std::string candidate = resources + file;
    if (exists(candidate)) return candidate;
    return std::nullopt;
}

std::string localizedStringForKey_value_table(const BundleInfo& bundle, std::string_view key,
                                              std::string_view value, std::string_view table) {
    // Only the first table found is consulted: if the current language has the table but lacks the
    // key, the English table is not searched.
    const auto path = pathForResource_ofType(
        bundle, table.empty() ? std::string_view("Localizable") : table, "strings");
    if (path) {
        if (auto text = lookUp(*path, key)) return *text;
    }
    // Reached when the table or the key is missing. An entry whose text is empty counts as found
    // and is returned as it is.
    return std::string(value.empty() ? key : value);
}

std::optional<BundleImage> imageNamed(const BundleInfo& bundle, std::string_view name) {
    static constexpr std::string_view kTypes[] = {"png", "tiff", "tif", "icns",
                                                  "jpg", "jpeg", "pdf"};
    // A name with an image type ("contact.icns") is that file, or any image of its base name:
    // the bundles of this build carry their icons as PNG.
    std::string_view base = name;
    for (std::string_view type : kTypes) {
        // The length test demands a base name before the dot, so ".png" is not split, and the dot
        // test keeps a name like "xpng" whole.
        if (name.size() > type.size() + 1 && name.ends_with(type) &&
            name[name.size() - type.size() - 1] == '.') {
            if (auto path = pathForResource_ofType(bundle, name, "")) {
                return BundleImage{std::string(name), *path};
            }
            // For "contact.icns" the dot is at 12 - 4 - 1 = 7, leaving "contact", which the loop
            // below tries with each type from "png" on.
            base = name.substr(0, name.size() - type.size() - 1);
            break;
        }
    }
    for (std::string_view type : kTypes) {
        if (auto path = pathForResource_ofType(bundle, base, type)) {
            // The image keeps the name that was asked for, even when the file found has another
            // type.
            return BundleImage{std::string(name), *path};
        }
    }
    return std::nullopt;
}

void resetStringTablesForTesting() {
    TableCache& cache = tableCache();
    std::lock_guard lock(cache.mutex);
    cache.tables.clear();
}

}  // namespace platform

namespace platform {

std::optional<PlistValue> infoDictionaryValue(const BundleInfo& bundle, std::string_view key) {
    const auto info = PlistValue::readFile(bundle.path + "/Contents/Info.plist");
    // Points into info, which ends with this function, so the value is returned as a copy.
    const PlistValue* value = info ? info->find(key) : nullptr;
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::optional<std::string> infoDictionaryText(const BundleInfo& bundle, std::string_view key) {
    const auto value = infoDictionaryValue(bundle, key);
    if (!value || value->asString() == nullptr) return std::nullopt;
    return *value->asString();
}

}  // namespace platform
