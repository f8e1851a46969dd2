// Resources of a bundle: files under "<bundle>/Contents/Resources/", looked up by name and type
// in the folder of the current language first ("<language>.lproj"), then English, then the
// resources folder itself. String tables and images are found this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"

namespace platform {

// The language folders searched, best first: the current locale's language with and without
// its region, then "en" and "English".
std::vector<std::string> preferredLocalizations();

// The path of "<name>.<type>" (or of "<name>" for an empty type); none when no such file or
// folder exists, or when the name or type would leave the resources folder.
std::optional<std::string> pathForResource_ofType(const BundleInfo& bundle, std::string_view name,
                                                  std::string_view type);

// The text of `key` in the string table "<table>.strings" ("Localizable" for an empty table);
// `value` when the key is missing, or the key itself when `value` is empty too. A table is a
// property-list dictionary of texts, read once.
std::string localizedStringForKey_value_table(const BundleInfo& bundle, std::string_view key,
                                              std::string_view value, std::string_view table);

// The value under `key` of the bundle's "Contents/Info.plist"; none when the file or the key is
// missing.
std::optional<PlistValue> infoDictionaryValue(const BundleInfo& bundle, std::string_view key);
// The same when it is a text ("CFBundleVersion"); none for any other value.
std::optional<std::string> infoDictionaryText(const BundleInfo& bundle, std::string_view key);

// An image resource by name: the name and the file it resolved to.
struct BundleImage {
    std::string name;
    std::string path;
};

// The first of the image types ("png", "tiff", "tif", "icns", "jpg", "jpeg", "pdf") that exists.
// A name that ends in one of them is that file when it exists, else the first image of its base
// name.
std::optional<BundleImage> imageNamed(const BundleInfo& bundle, std::string_view name);

// Forgets the string tables read so far. For tests.
void resetStringTablesForTesting();

}  // namespace platform
