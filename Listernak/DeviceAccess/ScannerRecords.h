// The records the device command replies are decoded into, and the values the commands take.
#pragma once

#include <cstdint>

namespace Scanner {

// With a fixed underlying type and no enumerators, this can hold any byte by cast. Reserve shifts
// it left by four, so only its low four bits reach the device.
enum ReserveRequestType : std::uint8_t {};
enum InitializeReason : int { kInitializeNormal = 0, kInitializeCancel = 1 };
enum BasicMesurementUnit : std::uint8_t {};
enum S_Mode : std::uint8_t {};

// Filled by Transport::GetStatus from the parameter block, with the device flag byte split into
// its parts.
struct StatusData {
    std::uint8_t status = 0;        // reply header byte 2
    std::uint8_t deviceStatus = 0;  // reply header byte 3, bits 3 to 0
    bool flag7 = false;
    bool paperOnADF = false;  // bit 6
    bool flag5 = false;
};

// The text arrays have room for 8, 16 and 12 characters plus a terminator. They start as zeros, so
// text of at most that length stays terminated.
struct InquiryData {
    std::uint8_t peripheralDeviceType = 0;
    char vendorID[9] = {};
    char productID[17] = {};
    char productRevision[13] = {};
};

struct PointClass {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

struct AreaClass {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t length = 0;
};

struct WindowData {
    PointClass resolution;
    AreaClass transferArea;
    std::uint8_t brightness = 0;
    std::uint8_t threshold = 0;
    std::uint8_t imageComposition = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t reverseImageFormat = 0;
    std::uint8_t backgroundRemoval = 0;
    std::uint8_t segmentation = 0;
    std::uint8_t paddingType = 0;
    std::uint8_t edgeEmphasis = 0;
    std::uint8_t lightColour = 0;
    std::uint8_t transferFormat = 0;
    AreaClass imageArea;
};

// Every mode page record starts with its page code.
struct ModePageData {
    // The derived constructors fix the code. ModeSense gets the pages as pointers to this base and
    // reads the code to build the request; with no virtual functions, it is the only mark of which
    // record a pointer refers to.
    explicit ModePageData(std::uint8_t code) : pageCode(code) {}
    std::uint8_t pageCode;
};

// Requested as page 3, for which ModeSense counts two header bytes on top of the page length.
struct MesurementUnitPage : ModePageData {
    MesurementUnitPage() : ModePageData(3) {}
    std::uint8_t basicMesurementUnit = 0;
    std::uint16_t divisor = 0;
};

// Page 0x20 also comes with a two-byte header, unlike the two event pages below.
struct SubDevicePage : ModePageData {
    SubDevicePage() : ModePageData(0x20) {}
    std::uint8_t sMode = 0;
    bool sReady = false;
    std::uint8_t sType = 0;
    std::uint8_t trayType = 0;
    bool bothSides = false;
    std::uint8_t feederType = 0;
    std::uint8_t paperStackSize = 0;
    std::uint8_t boundaryType = 0;
    std::uint8_t boundary = 0;
    std::uint32_t maxScanWidth = 0, maxScanLength = 0;
    std::uint32_t maxFeederScanWidth = 0, maxFeederScanLength = 0;
    PointClass baseResolution, maxResolution, minResolution;
    std::uint16_t imageLoss[4] = {};  // top, bottom, left, right
    std::uint8_t lineGap = 0;
    std::uint16_t feederImageLoss[4] = {};
    std::uint8_t feederLineGap = 0;
};

// ModeSense expects this page without a header and notes in page21Requested_ that it was asked
// for.
struct EventScanSettingPage : ModePageData {
    EventScanSettingPage() : ModePageData(0x21) {}
    std::uint16_t fileFormat = 0;
    std::uint8_t fileCompression = 0;
    std::uint8_t documentSize = 0;
    PointClass resolution;
    bool sMode = false;
    bool bothSides = false;
    std::uint8_t originalBinding = 0;
    std::uint8_t contrast = 0, brightness = 0, threshold = 0;
    std::uint8_t imageComposition = 0, bitsPerPixel = 0;
    bool reverseImageFormat = false;
    std::uint8_t backgroundRemoval = 0;
    std::uint8_t edgeEmphasis = 0, transferFormat = 0;
    std::uint8_t frameRemovalUnit = 0, innerFrameRemovalUnit = 0;
    std::uint8_t frameVerticalRemoval = 0, frameHorizontalRemoval = 0, innerFrameRemoval = 0;
    std::uint16_t extra = 0;
};

// Also headerless, noted in page22Requested_.
struct EventScanSettingExtendedPage : ModePageData {
    EventScanSettingExtendedPage() : ModePageData(0x22) {}
    std::uint8_t fileNameType = 0;
    std::uint8_t folderCreation = 0;
    char text[35] = {};
};

// When isPlov_ is set, ReadBlockHeader fills this without asking the device: the compression is
// the last composition and both sizes are 0.
struct BlockHeaderData {
    std::uint8_t compression = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t compressedSize = 0;
};

// GetEvent stores the address of the caller's record, which stays registered until the next
// command begins.
struct EventData {
    std::uint32_t code = 0;
    std::uint32_t value = 0;
};

}  // namespace Scanner
