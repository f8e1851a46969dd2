// The scan request record and the geometry records derived from it. _MRVScanParams crosses
// library boundaries by value: its layout (declaration order, natural alignment) must not change.
#pragma once

#include <cstdint>

struct _MRVScanParams {
    std::int32_t
        imageComposition;          // 0x02 gray raw, 0x05 colour raw, 0x42/0x45 VELL, 0x20/0x10 JPEG
    std::int32_t scanRequestType;  // ReserveUnit request type: 0 scan, 9 overview, 1 scan button
    char sCodeSet[33];             // zero-terminated texts sent with ReserveUnit
    char sHostName[33];
    char sUserName[33];
    char sGroupName[33];
    char sPassword[128];        // the device's scan password: never logged
    std::uint16_t resolutionX;  // dots per inch
    std::uint16_t resolutionY;
    std::uint32_t imageAreaOriginX;  // in 1/measureUnitDivisor of the basic unit
    std::uint32_t imageAreaOriginY;
    std::uint32_t imageAreaWidth;
    std::uint32_t imageArealength;
    std::uint32_t transferAreaOriginX;
    std::uint32_t transferAreaOriginY;
    std::uint32_t transferAreaWidth;
    std::uint32_t transferArealength;
    std::int32_t scanMode;  // 0 flatbed, 1 document feeder
    std::uint8_t duplex;    // 1: both sides (feeder)
    std::uint8_t basicMeasureUnit;
    std::uint16_t measureUnitDivisor;
    std::uint16_t transferWidthBase;  // the transfer width in pixels is rounded up to a multiple
};

// Geometry of the rows a scan delivers.
struct _MRVOutputImageInfor {
    std::uint16_t bitmapNumComponents;
    std::uint16_t bitmapBitsPerComponent;
    std::uint8_t bitmapBitsPerPixel;
    std::uint32_t bitmapBytePerPixel;
    std::uint32_t tran_bitmapPixelWidth;
    std::uint32_t tran_bitmapPixelHeight;
    std::uint32_t tran_bitmapBytesPerRow;
    std::uint32_t imageArea_bitmapPixelWidth;
    std::uint32_t imageArea_bitmapPixelHeight;
    std::uint32_t imageArea_bitmapBytesPerRow;
};

struct __RectDouble {
    double x;
    double y;
    double width;
    double height;
};

struct __RectInt {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// A width and height pair (maximum scan sizes in inches or centimetres).
struct MRVSizeDouble {
    double width;
    double height;
};

// Length units of a requested scan area.
inline constexpr std::int32_t kMRVScanLengthUnitInch = 0;
inline constexpr std::int32_t kMRVScanLengthUnitCentimetre = 1;

// Scan modes of _MRVScanParams::scanMode.
inline constexpr std::int32_t kMRVScanModeFlatbed = 0;
inline constexpr std::int32_t kMRVScanModeFeeder = 1;

// Composition classes: JPEG 0x10-0x14 and 0x20-0x24, VELL 0x42, 0x43, 0x45, 0x46, else raw.
constexpr bool MRVIsJpegComposition(std::int32_t c) {
    return (c >= 0x10 && c <= 0x14) || (c >= 0x20 && c <= 0x24);
}
constexpr bool MRVIsVellComposition(std::int32_t c) {
    return c == 0x42 || c == 0x43 || c == 0x45 || c == 0x46;
}
