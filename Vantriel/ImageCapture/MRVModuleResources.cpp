/*
 * Looks a property list up by name in the main bundle and reads it; a missing bundle, resource or
 * file gives none.
 */
#include "Vantriel/ImageCapture/MRVModuleResources.h"

#include <filesystem>

#include "platform/bundle/BundleResources.h"

std::optional<std::string> modulePropertyListPath(const std::string& name) {
    auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    auto path = platform::pathForResource_ofType(*bundle, name, "plist");
    // With an error code the file check answers false on failure instead of throwing.
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    return path;
}

std::optional<platform::PlistValue> readModulePropertyList(const std::string& name) {
    auto path = modulePropertyListPath(name);
    if (!path) return std::nullopt;
    return platform::PlistValue::readFile(*path);
}
