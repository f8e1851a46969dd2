// The scan settings chosen on the device's panel, as the ModeSense pages 0x21 and 0x22 give
// them. Values are the device's own; the scan-to-PC controller interprets them.
#pragma once

#include <cstdint>

struct _MRVEventScanSettingPage {
    std::uint16_t fileFormat;
    std::uint8_t fileCompression;
    std::uint8_t documentSize;  // a size code
    std::uint16_t resolutionH;
    std::uint16_t resolutionV;
    std::uint8_t reserved1;
    bool both;  // two-sided
    std::uint8_t originalBinding;
    std::uint8_t contrast;
    std::uint8_t brightness;
    std::uint8_t reserved2;
    std::uint8_t imageComposition;
    std::uint8_t reserved3;
    bool reserved4;
    std::uint8_t backgroundRemoval;
    std::uint8_t edgeEmphasis;
    std::uint8_t reserved5;
    std::uint8_t frameRemovalUnit;
    std::uint8_t innerFrameRemovalUnit;
    std::uint8_t frameVerticalRemoval;
    std::uint8_t frameHorizontalRemoval;
    std::uint8_t innerFrameRemoval;
    std::uint16_t extendedPageSize;  // not 0 when the extended page exists
};

// fileNameType and addingString come from the device's panel and are meant for output file and
// folder names: they are untrusted text, to be sanitised by whoever builds a path from them.
struct _MRVEventScanSettingExtendedPage {
    std::uint8_t fileNameType;
    std::uint8_t folderCreate;
    char addingString[35];  // at most 34 bytes, always zero-terminated
};
