/*
 * Checks the scan geometry helpers against hand-computed numbers. One table drives the conversion
 * from a requested area to a pixel rectangle and a device record, covering the inch and 0.1 mm
 * branches, clamping, width rounding and rejected input. A further test reads row geometry back
 * from records filled by hand, and a second table feeds raw device limits to the capacity class
 * and compares the sizes it reports. Records start from the initialiser, because the conversion
 * reads the measure unit, divisor and width base from the same record it later fills.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

namespace {

using Utility = comKorvalenNdLoomfieldScannerMRVUtility;
using Capacity = comKorvalenNdLoomfieldScannerMRVDeviceCapacity;

// Short positional wrapper, so tests can pass braced areas and maximum sizes. The params argument
// is both input and output: its unit, divisor and width base must be set before the call.
bool calculate(std::uint32_t dpi, __RectDouble area, std::int32_t unit, MRVSizeDouble max,
               std::uint32_t native, __RectInt* rect, _MRVScanParams* params) {
    return Utility::
        caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
            dpi, area, unit, max, native, rect, params);
}

_MRVScanParams record(std::uint8_t unit, std::uint16_t divisor, std::uint16_t base) {
    _MRVScanParams p;
    // The non-zero fill means a field the initialiser failed to clear would show up as garbage
    // instead of passing as a lucky zero.
    std::memset(&p, 0x5A, sizeof p);
    Utility::initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(&p, unit,
                                                                                     divisor, base);
    return p;
}

// One request with its expected result. Area and max share the length unit given by lengthUnit,
// where 0 is inches and 1 is centimetres; rect is in pixels at the requested dpi, while image and
// transferWidth are in device units. When ok is false the expected values are not compared.
struct SizeCase {
    const char* name;
    std::uint8_t unit;
    std::uint16_t divisor;
    std::uint16_t base;
    std::uint32_t dpi;
    __RectDouble area;
    std::int32_t lengthUnit;
    MRVSizeDouble max;
    std::uint32_t native;
    bool ok;
    __RectInt rect;
    std::uint32_t image[4];  // origin x, y, width, length
    std::uint32_t transferWidth;
};

const SizeCase kSizes[] = {
    {"LetterAt300",
     1,
     1200,
     32,
     300,
     {0, 0, 8.5, 11},
     0,
     {8.5, 11.69},
     600,
     true,
     {0, 0, 2550, 3300},
     {0, 0, 10200, 13200},
     10240},
    {"WidthPastTheMaximumIsCut",
     1,
     1200,
     1,
     300,
     {1, 0, 8, 11},
     0,
     {8.5, 11.69},
     300,
     true,
     {300, 0, 2400, 3300},
     {1200, 0, 9000, 13200},
     9000},
    {"OriginBeyondTheMaximum",
     1,
     1200,
     1,
     300,
     {9, 0, 1, 1},
     0,
     {8.5, 11.69},
     300,
     true,
     {2700, 0, 300, 300},
     {10200, 0, 0, 1200},
     0},
    {"NegativeOriginInchUnit",
     1,
     1200,
     1,
     100,
     {-1, 0, 2, 1},
     0,
     {8.5, 11.69},
     300,
     true,
     {-100, 0, 200, 100},
     {0, 0, 2400, 1200},
     2400},
    {"Centimetres",
     1,
     1200,
     32,
     150,
     {0, 0, 2.54, 5.08},
     1,
     {21.59, 29.7},
     300,
     true,
     {0, 0, 150, 300},
     {0, 0, 1200, 2400},
     1280},
    {"TenthMillimetres",
     0,
     254,
     1,
     200,
     {1, 1, 2, 3},
     0,
     {8.5, 14},
     300,
     true,
     {200, 200, 400, 600},
     {254, 254, 508, 762},
     508},
    {"NegativeOriginTenthMillimetres",
     0,
     254,
     1,
     254,
     {-1, 0, 2, 1},
     0,
     {8.5, 14},
     300,
     true,
     {0, 0, 508, 254},
     {0, 0, 508, 254},
     508},
    {"TenthMillimetresFromCentimetres",
     0,
     254,
     1,
     254,
     {1, 2, 3, 4},
     1,
     {21, 35},
     300,
     true,
     {100, 200, 300, 400},
     {100, 200, 300, 400},
     300},
    {"LengthUnitTwoInch", 1, 1200, 32, 300, {0, 0, 1, 1}, 2, {8.5, 11}, 300, false, {}, {}, 0},
    {"LengthUnitTwoTenthMm", 0, 254, 1, 300, {0, 0, 1, 1}, 2, {8.5, 11}, 300, false, {}, {}, 0},
    {"UnknownMeasureUnit", 2, 1200, 32, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
    {"NativeResolutionZero", 1, 1200, 32, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 0, false, {}, {}, 0},
    {"NativeAboveTheDivisor", 1, 1200, 32, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 2400, false, {}, {}, 0},
    {"DivisorZero", 1, 0, 32, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
    {"WidthBaseZero", 1, 1200, 0, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
    {"DivisorZeroTenthMm", 0, 0, 1, 300, {0, 0, 1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
    {"HugeArea", 1, 1200, 32, 300, {0, 0, 1e12, 1}, 0, {1e12, 11}, 300, false, {}, {}, 0},
    {"NotANumber", 1, 1200, 32, 300, {std::nan(""), 0, 1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
    {"NegativeWidth", 1, 1200, 1, 300, {0, 0, -1, 1}, 0, {8.5, 11}, 300, false, {}, {}, 0},
};

class ScanSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScanSize, DeviceAreasFromTheRequest) {
    const SizeCase& c = GetParam();
    _MRVScanParams p = record(c.unit, c.divisor, c.base);
    __RectInt rect{};
    ASSERT_EQ(calculate(c.dpi, c.area, c.lengthUnit, c.max, c.native, &rect, &p), c.ok);
    // A rejected request promises nothing about its outputs, so only the return value is checked
    // for it.
    if (!c.ok) return;
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_EQ(rect.width, c.rect.width);
    EXPECT_EQ(rect.height, c.rect.height);
    EXPECT_EQ(p.resolutionX, c.native);
    EXPECT_EQ(p.resolutionY, c.native);
    EXPECT_EQ(p.imageAreaOriginX, c.image[0]);
    EXPECT_EQ(p.imageAreaOriginY, c.image[1]);
    EXPECT_EQ(p.imageAreaWidth, c.image[2]);
    EXPECT_EQ(p.imageArealength, c.image[3]);
    // Image and transfer areas share origin and length; only the width may differ, through
    // rounding to the width base.
    EXPECT_EQ(p.transferAreaOriginX, c.image[0]);
    EXPECT_EQ(p.transferAreaOriginY, c.image[1]);
    EXPECT_EQ(p.transferAreaWidth, c.transferWidth);
    EXPECT_EQ(p.transferArealength, c.image[3]);
}

// The row name becomes part of the test name, so it must be unique in the table and use only
// characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Requests, ScanSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// Each output pointer is dropped in turn with an otherwise valid request, so the null check alone
// can cause the failure. The final initialiser call passes if it simply returns.
TEST(ScanSize, MissingArgumentsFail) {
    _MRVScanParams p = record(1, 1200, 32);
    __RectInt rect{};
    EXPECT_FALSE(calculate(300, {0, 0, 1, 1}, 0, {8, 8}, 300, nullptr, &p));
    EXPECT_FALSE(calculate(300, {0, 0, 1, 1}, 0, {8, 8}, 300, &rect, nullptr));
    Utility::initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(nullptr, 1,
                                                                                     1200, 32);
}

// Relies on the 0x5A fill in record(): zeros in composition, password and transfer length can only
// come from the initialiser.
TEST(ScanSize, InitClearsTheRecord) {
    const _MRVScanParams p = record(0, 254, 1);
    EXPECT_EQ(p.resolutionX, 150);
    EXPECT_EQ(p.resolutionY, 150);
    EXPECT_EQ(p.basicMeasureUnit, 0);
    EXPECT_EQ(p.measureUnitDivisor, 254);
    EXPECT_EQ(p.transferWidthBase, 1);
    EXPECT_EQ(p.imageComposition, 0);
    EXPECT_EQ(p.sPassword[0], '\0');
    EXPECT_EQ(p.transferArealength, 0u);
}

struct RowCase {
    std::int32_t composition;
    std::uint16_t components;
    std::uint8_t bitsPerPixel;
};

// Areas are device units with 1200 to the inch: 1000 * 300 / 1200 is 250 pixels across and 2000 *
// 600 / 1200 is 1000 down. Different X and Y resolutions would expose a swap. The image width, 999
// * 300 / 1200 = 249.75, pins down truncation to 249.
TEST(OutputImageInfor, RowGeometry) {
    const RowCase cases[] = {{2, 1, 8},  {3, 1, 8},  {32, 1, 8},  {36, 1, 8},  {66, 1, 8},
                             {67, 1, 8}, {5, 3, 24}, {16, 3, 24}, {69, 3, 24}, {0, 3, 24}};
    for (const RowCase& c : cases) {
        _MRVScanParams p = record(1, 1200, 32);
        p.imageComposition = c.composition;
        p.resolutionX = 300;
        p.resolutionY = 600;
        p.transferAreaWidth = 1000;
        p.transferArealength = 2000;
        p.imageAreaWidth = 999;
        p.imageArealength = 1998;
        const _MRVOutputImageInfor info = Utility::getOutPutImageInfor(&p);
        EXPECT_EQ(info.bitmapNumComponents, c.components) << c.composition;
        EXPECT_EQ(info.bitmapBitsPerComponent, 8);
        EXPECT_EQ(info.bitmapBitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(info.bitmapBytePerPixel, c.bitsPerPixel / 8u);
        EXPECT_EQ(info.tran_bitmapPixelWidth, 250u);
        EXPECT_EQ(info.tran_bitmapPixelHeight, 1000u);
        EXPECT_EQ(info.tran_bitmapBytesPerRow, 250u * c.bitsPerPixel / 8);
        EXPECT_EQ(info.imageArea_bitmapPixelWidth, 249u);
        EXPECT_EQ(info.imageArea_bitmapPixelHeight, 999u);
    }
    _MRVScanParams zero = record(1, 0, 32);
    // With a non-zero width, the zero pixel width below must come from the divisor check and not
    // from an empty area.
    zero.transferAreaWidth = 1000;
    const _MRVOutputImageInfor none = Utility::getOutPutImageInfor(&zero);
    EXPECT_EQ(none.bitmapBitsPerPixel, 0);
    EXPECT_EQ(none.tran_bitmapPixelWidth, 0u);
    EXPECT_EQ(Utility::getOutPutImageInfor(nullptr).bitmapNumComponents, 0);
}

// Raw maxima in device units, with the width base and the sizes expected from them. The same
// maxima go to flatbed and ADF, so one set of expected sizes serves both.
struct CapacityCase {
    const char* name;
    std::uint8_t unit;
    std::uint16_t divisor;
    std::uint16_t maxX, maxY;
    std::uint16_t base;
    double inchW, inchH, cmW, cmH;
};

class DeviceCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(DeviceCapacity, BaseAndMaximumSizes) {
    const CapacityCase& c = GetParam();
    Capacity capacity;
    capacity.setBasicMeasureUnit(c.unit);
    capacity.setMeasureUnitDivisor(c.divisor);
    capacity.setMaxSizeFlatbedX(c.maxX);
    capacity.setMaxSizeFlatbedY(c.maxY);
    capacity.setMaxSizeAdfX(c.maxX);
    capacity.setMaxSizeAdfY(c.maxY);
    EXPECT_EQ(capacity.transferWidthBase(), c.base);
    for (const MRVSizeDouble inch :
         {capacity.maxSizeFlatbedInInch(), capacity.maxSizeAdfInInch()}) {
        // The tolerance admits expected values rounded to two decimals: 2970 / 254 is about 11.693
        // against the 11.69 in the table.
        EXPECT_NEAR(inch.width, c.inchW, 0.005);
        EXPECT_NEAR(inch.height, c.inchH, 0.005);
    }
    for (const MRVSizeDouble cm : {capacity.maxSizeFlatbedInCM(), capacity.maxSizeAdfInCM()}) {
        EXPECT_NEAR(cm.width, c.cmW, 0.0005);
        EXPECT_NEAR(cm.height, c.cmH, 0.0005);
    }
    capacity.logInformation();
}

// For unit 1, 10200 / 1200 is 8.5 in, times 2.54 is 21.59 cm; for unit 0, 2159 / 254 is 8.5 in.
// Unit 1 with divisor 600 is expected to give base 1 and zero sizes. In NoMaximum a zero X limit
// makes the height zero as well, although Y is set.
INSTANTIATE_TEST_SUITE_P(
    Units, DeviceCapacity,
    ::testing::Values(CapacityCase{"Inch1200", 1, 1200, 10200, 14040, 32, 8.5, 11.7, 21.59, 29.718},
                      CapacityCase{"TenthMm", 0, 254, 2159, 2970, 1, 8.5, 11.69, 21.59, 29.70},
                      CapacityCase{"InvalidPair", 1, 600, 10200, 14040, 1, 0, 0, 0, 0},
                      CapacityCase{"NoMaximum", 1, 1200, 0, 14040, 32, 0, 0, 0, 0},
                      CapacityCase{"DivisorZero", 0, 0, 100, 100, 1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the defaults before any setter runs: unit 1 with divisor 1200 and base 32, the same pairing
// as the Inch1200 row, and zero sizes while no maximum is known.
TEST(DeviceCapacity, FreshCapacity) {
    const Capacity capacity;
    EXPECT_TRUE(capacity.duplex());
    EXPECT_TRUE(capacity.supportADF());
    EXPECT_EQ(capacity.backSideDirection(), 1);
    EXPECT_EQ(capacity.deviceSupportedImageType(), 3);
    EXPECT_EQ(capacity.basicMeasureUnit(), 1);
    EXPECT_EQ(capacity.measureUnitDivisor(), 1200);
    EXPECT_EQ(capacity.transferWidthBase(), 32);
    EXPECT_EQ(capacity.maxSizeFlatbedInInch().width, 0.0);
    EXPECT_EQ(capacity.maxSizeAdfInCM().height, 0.0);
}

}  // namespace
