/*
 * Checks the page parameters from three sides: the values of a fresh object and its independence
 * from the variables it was set from, the sizes derived from it, and the header fields filled from
 * it. The size and header tests walk through tables and build a new parameter object for each
 * case, so no setting carries over to the next.
 */
#include "FWKImageProcess/MRVSIPParams.h"

#include <gtest/gtest.h>

#include "FWKImageProcess/MRVScnImgPrcs.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;

TEST(MRVSIPParamsTest, DefaultsAndCopiedValues) {
    Params p;
    // Image type and file type are the two numbers whose default is not zero.
    EXPECT_EQ(p.imageType(), 1);
    EXPECT_EQ(p.writeImage_FileType(), -1);
    EXPECT_EQ(p.inWidth(), 0u);
    EXPECT_EQ(p.rotateAngle(), 0);
    EXPECT_EQ(p.writeImage_Quality(), 0u);
    EXPECT_FALSE(p.writeImage_MultiPage());
    EXPECT_TRUE(p.exposureLutTable().empty());
    EXPECT_TRUE(p.sharpnessTable().empty());
    EXPECT_TRUE(p.writeImage_Path().empty());

    std::vector<std::uint8_t> table{1, 2, 3};
    std::vector<double> kernel{0.5, -1.0};
    std::string path = "/tmp/out.tiff";
    p.setBrigthnessContrastLutTable(table);
    p.setSharpnessTable(kernel);
    p.setWriteImage_Path(path);
    // The sources change after the setters have run; a property that only referred to them would
    // show the 9 or the X below.
    table[0] = 9;
    kernel[0] = 9;
    path[0] = 'X';
    EXPECT_EQ(p.brigthnessContrastLutTable(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(p.sharpnessTable(), (std::vector<double>{0.5, -1.0}));
    EXPECT_EQ(p.writeImage_Path(), "/tmp/out.tiff");
}

TEST(MRVSIPParamsTest, DerivedSizes) {
    struct Case {
        std::uint64_t width, height;
        std::uint16_t bits, channels;
        bool valid;
        std::uint64_t rowBytes, expected;
    } cases[] = {
        {1001, 10, 8, 1, true, 1001, 10010},
        {1001, 10, 8, 3, true, 3003, 30030},
        {1001, 10, 16, 3, true, 6006, 60060},
        {1001, 10, 4, 1, false, 0, 0},                // half a byte per pixel
        {1001, 10, 1, 3, false, 0, 0},                // three bits per pixel
        {1ull << 61, 1, 8, 3, false, 0, 0},           // width x bits overflows
        {1ull << 40, 1ull << 40, 8, 1, false, 0, 0},  // row bytes x height overflows
    };
    // Worked case: 3 channels of 16 bits are 6 bytes a pixel, so 1001 pixels take 6006 bytes and
    // 10 rows take 60060. In the first overflow case, 2^61 times 24 is 3 times 2^64, which would
    // wrap to exactly 0 if it went unchecked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " " << c.bits << "x" << c.channels);
        Params p;
        p.setInWidth(c.width);
        p.setInHeight(c.height);
        // Output gets the input's dimensions, so one expected row length serves both directions.
        p.setOutWidth(c.width);
        p.setOutHeight(c.height);
        p.setBitsPerChannel(c.bits);
        p.setChannelNumber(c.channels);
        const auto sizes = MRVSIPDerivedSizes::of(p);
        // A mismatch ends the test here, so the checks below do not read an empty result.
        ASSERT_EQ(sizes.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(sizes->inputRowBytes, c.rowBytes);
        EXPECT_EQ(sizes->outputRowBytes, c.rowBytes);
        EXPECT_EQ(sizes->expectedOutputBytes, c.expected);
    }
}

TEST(MRVSIPParamsTest, InputHeaderAndColourCodes) {
    // Declared outside the loop so that it outlives the headers built on it.
    kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                         kel::KEL_BlockWorkflow>
        manager;
    struct Case {
        std::int32_t code;
        const kel::KEL_ColorType* type;
    } cases[] = {{0, kel::KEL_ColorType::none()},     {1, kel::KEL_ColorType::gray()},
                 {4, kel::KEL_ColorType::s_rgb()},    {12, kel::KEL_ColorType::cmyk()},
                 {13, kel::KEL_ColorType::unknown()}, {-1, kel::KEL_ColorType::unknown()},
                 {100, kel::KEL_ColorType::unknown()}};
    for (const Case& c : cases) {
        Params p;
        p.setInWidth(640);
        p.setInHeight(480);
        p.setBitsPerChannel(8);
        // Stays 3 even for the gray and CMYK codes: the header must take its channel count from
        // the parameters, not work it out from the colour type.
        p.setChannelNumber(3);
        p.setColorType(c.code);
        kel::KEL_Header header(manager);
        MRVScnImgPrcs::setSIPHeader_withImageInfor(&header, &p);
        // Compares addresses, so the header must refer to the very object the library hands out
        // for that type.
        EXPECT_EQ(header.color_type(), c.type) << c.code;
        EXPECT_EQ(header.width, 640u);
        EXPECT_EQ(header.height, 480u);
        EXPECT_EQ(header.bits, 8u);
        EXPECT_EQ(header.channels, 3u);
    }
}

}  // namespace
