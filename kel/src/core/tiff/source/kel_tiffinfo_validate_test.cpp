// Page defaults and validation: one small hand-made page per rule, loaded whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"

namespace kel {
namespace {

using testing::PageBuilder;
using A = KEL_TIFFAttributes;

constexpr unsigned int kWarn = KEL_WARNING_INVALID_ATTRIBUTE;
constexpr unsigned int kError = KEL_ERROR_INVALID_ATTRIBUTE;
// The load stores the reporting method's name and the detail as one text, so the cases compare
// against this prefix plus the detail.
const std::string kV = "KEL_TIFFInfo::validate() - ";

// 4 x 2 pixels of three 8-bit samples in one 24-byte strip.
PageBuilder rgb8() {
    PageBuilder page = PageBuilder::gray8(4, 2);
    page.shorts(258, {8, 8, 8}).shorts(262, {2}).shorts(277, {3}).longs(279, {24});
    return page;
}

// Without tag 530 the strip size decides the subsampling. For 4 x 2 pixels, 24 bytes are three
// full samples per pixel, giving factors 1 and 1 with a warning. 12 bytes are 8 luma and 2 + 2
// chroma samples, which fits the default of 2 and 2 and passes silently.
PageBuilder ycbcr8(std::uint32_t first_strip_bytes) {
    PageBuilder page = rgb8();
    page.shorts(262, {6}).longs(279, {first_strip_bytes});
    return page;
}

PageBuilder palette(unsigned short bits, std::size_t entries = 100) {
    PageBuilder page = PageBuilder::gray8(4, 2);
    // A color map stores all reds, then all greens, then all blues, hence three values per entry.
    // At 100 entries the largest value is 299 << 6 = 19136, which fits in 16 bits.
    std::vector<std::uint16_t> map(3 * entries);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint16_t>(i << 6);
    page.shorts(258, {bits}).shorts(262, {3}).shorts(320, map);
    return page;
}

// The strip covers bytes 8 to 16. A stream said to start at 100 lies behind its end and is
// refused, while one that starts at 8 with length 0 merely disagrees with the strip's 8 bytes and
// gives a warning.
PageBuilder ojpeg(std::uint32_t interchange, std::uint32_t length) {
    PageBuilder page = PageBuilder::gray8(4, 2);
    page.shorts(259, {6}).longs(513, {interchange}).longs(514, {length});
    return page;
}

struct Case {
    const char* name;
    PageBuilder page;
    std::size_t data_bytes;
    bool loads;
    // The code and text are those the manager's status holds after the load. A silent load has
    // code 0 and an empty text.
    unsigned int code;
    std::string text;
    // Checks the values the load filled in or corrected. It is null where there is nothing further
    // to look at.
    std::function<void(const KEL_TIFFInfo&)> mended;
};

// Each row starts from a valid page and changes the few tags its rule needs. "Too few strips", for
// example, has 2 rows at 1 row per strip but a single strip. The 40-bit palette has 810 / 3 = 270
// entries, deliberately above 256, so that a limit computed in 32 bits would cut it and warn.
std::vector<Case> cases() {
    return {
        {"no photometric, one sample", PageBuilder::gray8(4, 2).erase(262), 8, true, kWarn,
         "KEL_TIFFInfo::set_default()",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.photometric_interpretation, 0u); }},
        {"no photometric, three samples", rgb8().erase(262), 24, true, kWarn,
         "KEL_TIFFInfo::set_default()",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.photometric_interpretation, 2u); }},
        {"no RowsPerStrip", PageBuilder::gray8(4, 2).erase(278), 8, true, 0, "",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.rows_per_strip, 2u); }},
        {"RowsPerStrip 0", PageBuilder::gray8(4, 2).longs(278, {0}), 8, true, kWarn,
         kV + "RowsPerStrip is 0.", [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.rows_per_strip, 2u); }},
        {"RowsPerStrip above the length", PageBuilder::gray8(4, 2).longs(278, {5}), 8, true, kWarn,
         kV + "no RowsPerStrip.", [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.rows_per_strip, 2u); }},
        {"four samples of RGB", rgb8().shorts(258, {8, 8, 8, 8}).shorts(277, {4}), 32, true, kWarn,
         kV + "invalid SamplesPerPixel or ExtraSample.",
         [](const KEL_TIFFInfo& i) {
             // RGB accounts for three of the four samples, so one extra sample of type 0 is added
             // and the page still loads with 4 channels.
             ASSERT_EQ(i.extra_samples.size(), 1u);
             EXPECT_EQ(i.extra_samples[0], 0u);
             EXPECT_EQ(i.channels, 4);
         }},
        {"one sample of RGB", rgb8().shorts(277, {1}), 24, false, kError,
         kV + "invalid SamplesPerPixel.", nullptr},
        {"BitsPerSample short of the samples", rgb8().shorts(258, {8}), 24, true, kWarn,
         kV + "invalid BitsPerSample.",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.bits_per_sample.size(), 3u); }},
        {"too few strips", PageBuilder::gray8(4, 2).longs(278, {1}), 8, false, kError,
         kV + "not enough # of strips.", nullptr},
        {"no StripByteCounts", PageBuilder::gray8(4, 2).erase(279), 8, true, kWarn,
         kV + "no StripByteCounts.",
         [](const KEL_TIFFInfo& i) {
             // The missing count is replaced by 0, which the strip utility later takes as
             // everything from the offset to the end of the file.
             ASSERT_EQ(i.strip_byte_counts.size(), 1u);
             EXPECT_EQ(i.strip_byte_counts[0], 0u);
         }},
        {"lacking data", PageBuilder::gray8(4, 2).longs(279, {1000}), 8, true,
         KEL_WARNING_INVALID_DATA, kV + "lacking data.", nullptr},
        {"YCbCr of full samples", ycbcr8(24), 24, true, kWarn, kV + "no YCbCrSubSampling.",
         [](const KEL_TIFFInfo& i) {
             EXPECT_EQ(i.ycbcr_subsampling[0], 1);
             EXPECT_EQ(i.ycbcr_subsampling[1], 1);
         }},
        {"YCbCr of data units", ycbcr8(12), 24, true, 0, "",
         [](const KEL_TIFFInfo& i) {
             ASSERT_EQ(i.ycbcr_subsampling.size(), 2u);
             EXPECT_EQ(i.ycbcr_subsampling[0], 2);
             EXPECT_TRUE(i.subsampled());
         }},
        {"one subsampling factor", ycbcr8(12).shorts(530, {2}), 24, false, kError,
         kV + "invalid size for YCbCrSubSampling.", nullptr},
        {"odd width, subsampled", ycbcr8(12).longs(256, {3}).shorts(530, {2, 2}), 24, false, kError,
         kV + "invalid width or height for subsampled image.", nullptr},
        {"odd width, subsampled JPEG",
         ycbcr8(12).longs(256, {3}).shorts(530, {2, 2}).shorts(259, {7}), 24, true, 0, "", nullptr},
        {"palette without a map", palette(8).erase(320), 8, false, kError,
         kV + "not found colormap.", nullptr},
        {"palette with too many entries", palette(4), 8, true, kWarn,
         kV + "too many entries of colormap.",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.palette().entries, 16u); }},
        {"palette of 8 bits", palette(8), 8, true, 0, "",
         [](const KEL_TIFFInfo& i) {
             // A map shorter than the 256 entries that 8 bits can address is kept at its own
             // length without a warning. Only a longer one is cut, as 4 bits cut 100 entries to
             // 16.
             EXPECT_EQ(i.palette().entries, 100u);
             EXPECT_EQ(i.channels, 1);
             EXPECT_EQ(i.color_type(), KEL_ColorType::s_rgb());
         }},
        // 2^40 and 2^33 taken in 32 bits would be 256 and 2 entries.
        {"palette of 40 bits", palette(40).bytes(320, std::vector<std::uint8_t>(810, 0x80)), 8,
         true, 0, "", [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.palette().entries, 270u); }},
        {"palette of 33 bits", palette(33), 8, true, 0, "",
         [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.palette().entries, 100u); }},
        {"planar CCITT", rgb8().shorts(284, {2}).shorts(259, {4}).longs(273, {8, 8, 8}), 24, false,
         kError, kV + "invalid combination of compression and planar-configuration.", nullptr},
        {"planar LZW", rgb8().shorts(284, {2}).shorts(259, {5}).longs(273, {8, 8, 8}), 24, true, 0,
         "", [](const KEL_TIFFInfo& i) { EXPECT_EQ(i.n_strips(), 1u); }},
        {"planar configuration 3", PageBuilder::gray8(4, 2).shorts(284, {3}), 8, false, kError,
         kV + "invalid planar-configuration.", nullptr},
        {"no width", PageBuilder::gray8(4, 2).erase(256), 8, false, kError,
         kV + "some MUST tags(ImageWidth, ImageLength, PhotometricInterpretation, etc.) don't "
              "exist.can't process any more!",
         nullptr},
        {"no XResolution", PageBuilder::gray8(4, 2).erase(282), 8, true, kWarn,
         kV + "no XResolution.", nullptr},
        {"JPEG of 16 bits", PageBuilder::gray8(4, 2).shorts(259, {7}).shorts(258, {16}), 8, false,
         kError, kV + "invalid BitsPerSample for JPEG.", nullptr},
        {"SOS before SOI", ojpeg(100, 10), 8, false, kError,
         kV + "SOS exists before SOI (JPEG).sorry, now can't read in this case.", nullptr},
        {"JPEG length short of the strip", ojpeg(8, 0), 8, true, kWarn,
         kV + "JPEGInterchangeFormatLength's value is not equal to the size of JPEG-Data(marker "
              "+ code). maybe its's equal to size of markers before SOS. but no problem!",
         nullptr},
    };
}

TEST(TIFFInfoValidation, EachRuleWarnsOrRefusesWithItsTextAndMendsWhatItCan) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new manager for each case keeps the report of one page from being taken for that of
        // the next.
        testing::RecordingManager manager;
        testing::ByteStorages storages(manager);
        const std::vector<std::uint8_t> file = c.page.build(c.data_bytes);
        ASSERT_LE(file.size(), 1024u);
        KEL_InputStorage* storage = storages.input(file);
        KEL_TIFFInfo info(manager);
        EXPECT_EQ(info.load(storage, 0u), c.loads);
        EXPECT_EQ(info.loaded(), c.loads);
        EXPECT_EQ(manager.status().ext_code(), c.code);
        EXPECT_EQ(manager.status().message(), c.text);
        // A silent load has no report, so there is no source file name to compare.
        if (c.code != 0) {
            EXPECT_STREQ(manager.status().file_name(), "kel_tiffinfo.cpp");
        }
        if (!c.loads) {
            // The storage was at 0 before the load, and a refusal must put it back there so that
            // the caller can try something else.
            EXPECT_EQ(storage->position(), 0);
        }
        // Calling an empty std::function throws, so rows without a check are skipped here.
        if (c.loads && c.mended) c.mended(info);
    }
}

TEST(TIFFInfoValidation, FourSamplesOfRgbWarnTwiceAndTheManagerKeepsTheFirst) {
    testing::RecordingManager manager;
    testing::ByteStorages storages(manager);
    KEL_TIFFInfo info(manager);
    ASSERT_TRUE(
        info.load(storages.input(rgb8().shorts(258, {8, 8, 8, 8}).shorts(277, {4}).build(32)), 0u));
    ASSERT_EQ(manager.records().size(), 2u);
    EXPECT_EQ(manager.records()[0].text, kV + "invalid SamplesPerPixel or ExtraSample.");
    EXPECT_EQ(manager.records()[1].text, kV + "invalid ExtraSamples");
    // The status keeps the first of two warnings, which is why the table row for this page expects
    // only that text.
    EXPECT_EQ(manager.status().message(), kV + "invalid SamplesPerPixel or ExtraSample.");
}

TEST(TIFFInfoValidation, LackingDataIsReportedOncePerShortStrip) {
    testing::RecordingManager manager;
    testing::ByteStorages storages(manager);
    PageBuilder page = PageBuilder::gray8(4, 3);
    // One row per strip gives three strips. The first ends at 8 + 4 = 12, inside the file, and the
    // second at 12 + 1000 = 1012. The third ends at 0x100000010, which cut to 32 bits would be
    // 0x10 and look as if it fitted.
    page.longs(278, {1}).longs(273, {8, 12, 0xFFFFFFF0u}).longs(279, {4, 1000, 0x20});
    KEL_TIFFInfo info(manager);
    // Short strips are only warnings, so the load succeeds and the readable part of the page stays
    // available.
    ASSERT_TRUE(info.load(storages.input(page.build(8)), 0u));
    // The second ends past the file; the third wraps past 4 GiB in 32 bits.
    ASSERT_EQ(manager.records().size(), 2u);
    for (const auto& record : manager.records()) {
        EXPECT_EQ(record.code, KEL_WARNING_INVALID_DATA);
        EXPECT_EQ(record.text, kV + "lacking data.");
    }
}

}  // namespace
}  // namespace kel
