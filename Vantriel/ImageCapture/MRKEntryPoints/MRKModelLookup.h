// Model identification: which supported USB device is attached, and the model name of a USB
// location or of a network device's Bonjour parameters, from the module's property lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

// Location of the first attached device whose ids the matching list names; 0 when none.
std::uint32_t LocationIDOfMatchingUSBDevice();
std::optional<std::string> GetProductName_FromUSBLocation(std::uint32_t locationID);
std::optional<std::string> GetProductName_FromNetworkInfoDict(const platform::PlistValue& params);
