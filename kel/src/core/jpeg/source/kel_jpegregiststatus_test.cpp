/*
 * Pins down the number mappings that the JPEG classes share with the codec. One table covers the
 * plain result-to-status mapping, a second case list covers the internal objects that change some
 * results first, and the last test covers sampling and colour codes. The status tests use a new
 * manager for each case, so that an earlier status cannot hide a later one.
 */
#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"

#include <gtest/gtest.h>

#include "kel/src/core/jpeg/public/kel_jpeginfointernal.h"
#include "kel/src/core/jpeg/public/kel_jpegtableinfointernal.h"
#include "kel/src/core/jpeg/public/kel_jpegtypes.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

struct Row {
    int result;
    unsigned int status;
};

// The last ten rows are unlisted results, several of them right next to a listed one, such as 99
// and 101 around 100. They catch a mapping that has been widened to a range.
const Row kTable[] = {
    {1, 0},
    {-1, 0},
    {-12, 0},
    {-9999, 0},
    {-2, KEL_ERROR_INVALID_PARAM},
    {-3, KEL_ERROR_INVALID_DATA},
    {-11, KEL_ERROR_IO_ERROR},
    {-13, KEL_ERROR_INVALID_ATTRIBUTE},
    {-14, KEL_ERROR_INVALID_ATTRIBUTE},
    {-50, KEL_ERROR_NOT_SUPPORTED},
    {3, KEL_WARNING_INVALID_DATA},
    {13, KEL_WARNING_INVALID_ATTRIBUTE},
    {14, KEL_WARNING_NOT_SUPPORTED},
    {100, KEL_WARNING_INVALID_RESOLUTION},
    {0, KEL_ERROR},
    {2, KEL_ERROR},
    {12, KEL_ERROR},
    {99, KEL_ERROR},
    {101, KEL_ERROR},
    {-4, KEL_ERROR},
    {-10, KEL_ERROR},
    {-15, KEL_ERROR},
    {-49, KEL_ERROR},
    {-9998, KEL_ERROR},
};

TEST(JPEGRegistStatus, EveryCodecResultHasItsStatus) {
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.result);
        testing::TestManager job;
        KEL_JPEGRegistStatus::regist_error(job, row.result, "f()");
        EXPECT_EQ(job.status().ext_code(), row.status);
        // A zero status must leave the message empty as well, which shows that nothing was
        // recorded.
        EXPECT_STREQ(job.status().message(), row.status == 0 ? "" : "f()");
    }
}

// The internal objects rewrite a few results and prefix their class name.
TEST(JPEGRegistStatus, InternalObjectsRewriteAndPrefix) {
    struct Case {
        bool table;
        int result;
        unsigned int status;
        const char* text;
    };
    const Case cases[] = {
        {false, -11, KEL_ERROR_INVALID_DATA, "KEL_JPEGInfoInternal::get_jpeginfo()"},
        {false, -3, KEL_ERROR_INVALID_DATA, "KEL_JPEGInfoInternal::get_jpeginfo()"},
        {false, -50, KEL_ERROR_NOT_SUPPORTED, "KEL_JPEGInfoInternal::get_jpeginfo()"},
        {true, -3, KEL_ERROR_INVALID_ATTRIBUTE, "KEL_JPEGTableInfoInternal::get_jpeginfo()"},
        {true, -11, KEL_ERROR_INVALID_DATA, "KEL_JPEGTableInfoInternal::get_jpeginfo()"},
        {true, -2, KEL_ERROR_INVALID_PARAM, "KEL_JPEGTableInfoInternal::get_jpeginfo()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.result));
        testing::TestManager job;
        if (c.table) {
            // The objects are built directly, without a storage or a codec start, as recording an
            // error needs only the manager.
            KEL_JPEGTableInfoInternal internal(job);
            internal.regist_error(c.result, "get_jpeginfo()");
        } else {
            KEL_JPEGInfoInternal internal(job);
            internal.regist_error(c.result, "get_jpeginfo()");
        }
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_STREQ(job.status().message(), c.text);
        // The joined message text is built in the manager's memory, so this shows it was freed
        // again.
        EXPECT_EQ(job.live_blocks(), 0);
    }
}

TEST(JPEGTypesConverter, SamplingAndColourCodes) {
    const KEL_JPEGTypesConverter convert;
    std::uint32_t out = 0;
    // The converter hands known sampling codes through unchanged.
    for (const std::uint32_t known : {0x111111u, 0x211111u, 0x221111u, 0x411111u}) {
        EXPECT_TRUE(convert.kel_to_qvjpeg_subsampling(known, out));
        EXPECT_EQ(out, known);
    }
    EXPECT_FALSE(convert.kel_to_qvjpeg_subsampling(0x121111, out));
    // The loop above left 0x411111 in out, so finding 0x111111 here proves that a refused code
    // writes 4:4:4. kel_jpeg_init_baseline relies on this when it goes on after its warning.
    EXPECT_EQ(out, 0x111111u);
    // Two types may share a code: sRGB and Adobe RGB both give 1, so going back from code 1 cannot
    // tell them apart. Null, unknown and XYZ give 99999, the code for "not decided".
    const std::pair<const KEL_ColorType*, int> codes[] = {
        {nullptr, 99999},
        {KEL_ColorType::gray(), 4},
        {KEL_ColorType::gray_reverse(), 5},
        {KEL_ColorType::lstar(), 6},
        {KEL_ColorType::s_rgb(), 1},
        {KEL_ColorType::adobe_rgb(), 1},
        {KEL_ColorType::ycbcr(), 2},
        {KEL_ColorType::itu_lab(), 3},
        {KEL_ColorType::icc_lab(), 9},
        {KEL_ColorType::cmy(), 8},
        {KEL_ColorType::cmyk(), 7},
        {KEL_ColorType::unknown(), 99999},
        {KEL_ColorType::xyz(), 99999},
    };
    for (const auto& [color, code] : codes) {
        EXPECT_EQ(convert.kel_to_qvjpeg_colortype(color), code);
    }
}

}  // namespace
}  // namespace kel
