// The device's scan-to-PC setting pages as the emulator serves them, built field by field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scan_to_pc_testing {

using Bytes = std::vector<std::uint8_t>;

// The fields of the setting page a case sets; the rest stay as in `base`.
struct Page {
    // Initial values give a complete page, so a case assigns just the fields it is about before
    // calling bytes().
    std::uint16_t fileFormat = 4;
    std::uint8_t compression = 2;
    std::uint8_t sizeCode = 4;
    std::uint16_t resolutionH = 300, resolutionV = 600;
    bool both = false;
    std::uint8_t binding = 1;
    std::uint8_t contrast = 3;
    std::uint8_t brightness = 128;
    std::uint8_t composition = 5;
    std::uint8_t backgroundRemoval = 0;
    std::uint8_t edgeEmphasis = 0;
    std::uint8_t frameUnit = 0, innerUnit = 0;
    std::uint8_t frameV = 0, frameH = 0, inner = 0;
    std::uint16_t extendedSize = 0;

    // Two-byte fields go high byte first: resolutionV 600 is 0x0258, so bytes 6 and 7 hold 0x02
    // and 0x58. Bytes 11, 13 and 22 to 31 are never assigned and stay zero.
    Bytes bytes() const {
        Bytes b(32, 0);
        b[0] = fileFormat >> 8, b[1] = fileFormat & 0xFF;
        b[2] = compression;
        b[3] = sizeCode;
        b[4] = resolutionH >> 8, b[5] = resolutionH & 0xFF;
        b[6] = resolutionV >> 8, b[7] = resolutionV & 0xFF;
        // The mask keeps binding out of the flag in bit 5: both with binding 1 gives 0x21.
        b[8] = static_cast<std::uint8_t>((both ? 0x20 : 0) | (binding & 0x03));
        b[9] = contrast;
        b[10] = brightness;
        b[12] = composition;
        b[14] = static_cast<std::uint8_t>((backgroundRemoval & 0x03) << 5);
        b[15] = static_cast<std::uint8_t>((edgeEmphasis & 0x03) << 6);
        // Two units share the byte's upper half: frameUnit 1 and innerUnit 2 give 0x40 | 0x20 =
        // 0x60.
        b[16] = static_cast<std::uint8_t>((frameUnit & 0x03) << 6 | (innerUnit & 0x03) << 4);
        b[17] = frameV, b[18] = frameH, b[19] = inner;
        b[20] = extendedSize >> 8, b[21] = extendedSize & 0xFF;
        return b;
    }
};

inline Bytes extendedPage(std::uint8_t nameType, std::uint8_t folderCreate,
                          const std::string& text) {
    Bytes b(96, 0);
    b[0] = nameType;
    b[1] = folderCreate;
    // Text starts at byte 4 and is cut after 34 bytes, so it ends at byte 37 at the latest and the
    // rest stays zero.
    std::memcpy(b.data() + 4, text.data(), std::min<std::size_t>(text.size(), 34));
    return b;
}

}  // namespace scan_to_pc_testing
