/*
 * Builds the identity string from a name and a location, looking the name up first when the caller
 * has none. Both routes end in the same formatting function, so equal names and locations give
 * equal strings.
 */
#include "Common/MRVUSBServiceName.h"

#include "Common/MRVUSBDisplayName.h"

std::string MRVUSBServiceName(std::string_view displayName, std::uint32_t locationID) {
    return std::string(displayName) + " (" + std::to_string(locationID) + ")";
}

std::optional<std::string> MRVUSBServiceName_FromUSBLocation(std::uint32_t locationID,
                                                             std::string_view modelName) {
    if (locationID == 0) return std::nullopt;
    std::optional<std::string> name = GetDisplayName_FromUSBLocation(locationID);
    if (!name) {
        // The model name is a fallback for a failed lookup; without it there is no identity rather
        // than one with an empty name.
        if (modelName.empty()) return std::nullopt;
        name = std::string(modelName);
    }
    return MRVUSBServiceName(*name, locationID);
}
