/*
 * Builds a throwaway bundle on disk and registers it as the main bundle for as long as the object
 * lives. The constructor makes the folder tree first, the add methods then fill its resources, and
 * the destructor resets the bundles and deletes the tree. The free functions nest into one
 * PlistValue tree that addPropertyList can write out.
 */
#include "Vantriel/testing/VantrielTestBundle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/bundle/Bundle.h"

using platform::PlistValue;

VantrielTestBundle::VantrielTestBundle() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // and afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantriel-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    std::filesystem::create_directories(folder_ + "/Contents/Resources");
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.Vantriel", folder_});
}

VantrielTestBundle::~VantrielTestBundle() {
    platform::resetBundlesForTesting();
    // The error_code overload reports a failed removal through ec; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

bool VantrielTestBundle::addPropertyList(const std::string& name, const PlistValue& contents) {
    // The intermediate XML sits at the bundle's top, outside the resources, and stays there until
    // the destructor runs.
    const std::string xml = folder_ + "/" + name + ".xml";
    const std::string out = folder_ + "/Contents/Resources/" + name + ".plist";
    if (!contents.writeFile(xml, platform::PlistFormat::Xml)) return false;
    const std::string command = "plistutil -i '" + xml + "' -o '" + out + "' -f bin";
    return std::system(command.c_str()) == 0;
}

bool VantrielTestBundle::addResourceFile(const std::string& relativePath,
                                         const std::string& source) {
    const std::filesystem::path target = resourcesFolder() + "/" + relativePath;
    std::error_code ec;
    // This ec goes unread because a missing parent folder makes copy_file fail too, which returns
    // false.
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(source, target,
                                      std::filesystem::copy_options::overwrite_existing, ec);
}

PlistValue dict(PlistValue::Dictionary entries) {
    return PlistValue::dictionary(std::move(entries));
}
PlistValue array(PlistValue::Array items) { return PlistValue::array(std::move(items)); }
PlistValue str(std::string text) { return PlistValue::string(std::move(text)); }
PlistValue num(std::int64_t value) { return PlistValue::integer(value); }

PlistValue rangeRecord(std::int64_t min, std::int64_t max, std::int64_t current) {
    return dict({{"type", str("TWON_RANGE")},
                 {"min", num(min)},
                 {"max", num(max)},
                 {"current", num(current)}});
}

// current is stored as given, without a check against values.
PlistValue enumRecord(PlistValue::Array values, std::int64_t current) {
    return dict({{"type", str("TWON_ENUMERATION")},
                 {"value", array(std::move(values))},
                 {"current", num(current)}});
}

PlistValue oneValue(PlistValue value) {
    return dict({{"type", str("TWON_ONEVALUE")}, {"value", std::move(value)}});
}
