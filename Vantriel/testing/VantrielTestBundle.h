// A main bundle in a temporary folder holding the module's property lists, each turned into a
// binary property list by plistutil.
#pragma once

#include <string>

#include "platform/plist/PlistValue.h"

class VantrielTestBundle {
public:
    VantrielTestBundle();
    ~VantrielTestBundle();
    VantrielTestBundle(const VantrielTestBundle&) = delete;
    VantrielTestBundle& operator=(const VantrielTestBundle&) = delete;

    // Writes "<name>.plist" into the resources; false when plistutil failed.
    bool addPropertyList(const std::string& name, const platform::PlistValue& contents);
    // Copies `source` to "<relativePath>" under the resources (folders made); false on failure.
    bool addResourceFile(const std::string& relativePath, const std::string& source);
    std::string resourcesFolder() const { return folder_ + "/Contents/Resources"; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

// Small builders for fixture lists.
platform::PlistValue dict(platform::PlistValue::Dictionary entries);
platform::PlistValue array(platform::PlistValue::Array items);
platform::PlistValue str(std::string text);
platform::PlistValue num(std::int64_t value);
// Capability records.
platform::PlistValue rangeRecord(std::int64_t min, std::int64_t max, std::int64_t current);
platform::PlistValue enumRecord(platform::PlistValue::Array values, std::int64_t current);
platform::PlistValue oneValue(platform::PlistValue value);
