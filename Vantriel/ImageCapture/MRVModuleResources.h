// The module's own property lists, found in its main bundle's resources.
#pragma once

#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

// The path of "<name>.plist" when that file exists.
std::optional<std::string> modulePropertyListPath(const std::string& name);
// The contents of "<name>.plist", or none.
std::optional<platform::PlistValue> readModulePropertyList(const std::string& name);
