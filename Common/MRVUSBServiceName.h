// The keychain identity of a USB scanner, "<display name> (<location id>)": the device module
// looks the scan password up under it and the settings pane stores it there, so both make it
// here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// From a display name already known (the open device's).
std::string MRVUSBServiceName(std::string_view displayName, std::uint32_t locationID);

// From the device's registry entry; a scanner without a product string is named by its model,
// as the device module names it when it opens the device. None for location 0 or no name.
std::optional<std::string> MRVUSBServiceName_FromUSBLocation(std::uint32_t locationID,
                                                             std::string_view modelName);
