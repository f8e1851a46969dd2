/*
 * Builds a throwaway plug-in folder on disk, so that bundle and string lookups run against real
 * files. The constructor writes the property lists and then resets the string tables; the
 * destructor resets them again before it deletes the folder.
 */
#include "VRT-CocoaPDE/TRAVFramework/testing/TestBundle.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/bundle/BundleResources.h"
#include "platform/plist/PlistValue.h"

namespace trav::testing {

TestBundle::TestBundle(const std::string& version,
                       const std::map<std::string, std::string>& strings) {
    char pattern[] = "/tmp/mfp-trav-bundle-XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    folder_ = ::mkdtemp(pattern);
    info_ = {"com.korvalen.nd.test.TRAVKinds", folder_ + "/Test.plugin"};
    std::filesystem::create_directories(info_.path + "/Contents/Resources");
    platform::PlistValue::Dictionary info;
    info["CFBundleIdentifier"] = platform::PlistValue::string(info_.identifier);
    info["CFBundleVersion"] = platform::PlistValue::string(version);
    platform::PlistValue::dictionary(info).writeFile(info_.path + "/Contents/Info.plist",
                                                     platform::PlistFormat::Xml);
    platform::PlistValue::Dictionary table;
    for (const auto& [key, text] : strings) table[key] = platform::PlistValue::string(text);
    platform::PlistValue::dictionary(table).writeFile(
        info_.path + "/Contents/Resources/Localizable.strings", platform::PlistFormat::Xml);
    platform::resetStringTablesForTesting();
}

TestBundle::~TestBundle() {
    platform::resetStringTablesForTesting();
    // With an error code remove_all reports a failed deletion without throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace trav::testing
