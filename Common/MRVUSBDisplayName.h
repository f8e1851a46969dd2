// The name users see for a USB device: "<vendor> <product>" from the device's registry entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// None for location 0 or when the device has neither name.
std::optional<std::string> GetDisplayName_FromUSBLocation(std::uint32_t locationID);
