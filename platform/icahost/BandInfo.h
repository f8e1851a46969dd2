// Band data in a scan-progress notification. The function lives in the host framework's own
// library, looked up by name until it is found, so that a host without it still gets the notice.
#pragma once

#include <cstdint>

#include "platform/icahost/ICAHost.h"

struct ICDBandInfo {
    std::uint32_t width = 0, height = 0, bitsPerPixel = 0, bitsPerComponent = 0, components = 0;
    std::uint32_t pixelType = 0;  // 1 gray, 2 RGB, 5 CMYK
    std::uint32_t bytesPerRow = 0, startRow = 0, rows = 0, dataSize = 0;
    const void* data = nullptr;
};

// The library's entry, by this name.
extern "C" OSErr ICDAddBandInfoToNotificationDictionary(
    platform::PlistValue* dict, std::uint32_t width, std::uint32_t height,
    std::uint32_t bitsPerPixel, std::uint32_t bitsPerComponent, std::uint32_t components,
    std::uint32_t reserved, std::uint32_t pixelType, std::uint32_t bytesPerRow,
    std::uint32_t startRow, std::uint32_t rows, std::uint32_t dataSize, const void* data);

// Adds the band through the library's function (the library stays open once found); false
// when the library or its function is missing or the call failed.
bool addBandInfoThroughHostFramework(platform::PlistValue& dict, const ICDBandInfo& band);
