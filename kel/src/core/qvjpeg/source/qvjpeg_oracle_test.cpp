// The encoder's streams read by libjpeg-turbo: header fields, tables, warnings and image
// quality beside libjpeg-turbo's own stream of the same samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using qvjpeg_testing::EncodeParams;

// How a case asks for restart markers. kDefault leaves use_restart off and the others turn it on;
// params_of() derives from this the interval the stream header should show.
enum class Restart { kZero, kDefault, kHuge, kWholeImage };

// `sampling` holds one hex digit per factor, starting with the first component's horizontal and
// vertical ones: 0x221111 is 2x2 luma with 1x1 chroma.
struct OracleCase {
    const char* name;
    std::uint32_t width, height, channels, sampling, quality;
    Restart restart;
};

// Widths and heights such as 1, 7, 10 and 17 leave partly filled blocks at the right and bottom
// edges, and 2480 and 3508 give long rows and columns.
const OracleCase kCases[] = {
    {"gray_1x1_q75", 1, 1, 1, 0x111111, 75, Restart::kDefault},
    {"gray_7x10_q0", 7, 10, 1, 0x111111, 0, Restart::kZero},
    {"gray_17x16_q100", 17, 16, 1, 0x111111, 100, Restart::kHuge},
    {"gray_2480x16_q50", 2480, 16, 1, 0x111111, 50, Restart::kWholeImage},
    {"gray_17x3508_q75", 17, 3508, 1, 0x111111, 75, Restart::kDefault},
    {"ycc444_7x10_q75", 7, 10, 3, 0x111111, 75, Restart::kDefault},
    {"ycc422_17x16_q50", 17, 16, 3, 0x211111, 50, Restart::kZero},
    {"ycc420_17x10_q75", 17, 10, 3, 0x221111, 75, Restart::kDefault},
    {"ycc420_1x1_q100", 1, 1, 3, 0x221111, 100, Restart::kHuge},
    {"ycc411_7x16_q0", 7, 16, 3, 0x411111, 0, Restart::kWholeImage},
    {"ycc420_2480x16_q75", 2480, 16, 3, 0x221111, 75, Restart::kDefault},
    {"ycc422_2480x10_q100", 2480, 10, 3, 0x211111, 100, Restart::kDefault},
    {"ycc411_17x3508_q50", 17, 3508, 3, 0x411111, 50, Restart::kDefault},
    {"ycc420_7x3508_q75", 7, 3508, 3, 0x221111, 75, Restart::kZero},
};

// Returns the MCUs of the whole image and stores those of one row in `per_row`. Partial MCUs count
// as whole: 17x10 at 0x221111 has 16x16 MCUs, so (17 + 15) / 16 = 2 per row and (10 + 15) / 16 = 1
// row. Grayscale ignores `sampling`, as its MCU is a single block.
std::uint64_t mcu_count(const OracleCase& c, std::uint64_t* per_row) {
    const std::uint32_t h = c.channels == 3 ? (c.sampling >> 20) & 0xF : 1;
    const std::uint32_t v = c.channels == 3 ? (c.sampling >> 16) & 0xF : 1;
    *per_row = (c.width + 8 * h - 1) / (8 * h);
    return *per_row * ((c.height + 8 * v - 1) / (8 * v));
}

// One MCU row is the interval expected unless the case is kHuge or kWholeImage, so kZero and
// kDefault must both end up with it. For ycc420_2480x16_q75 that is 2495 / 16 = 155.
EncodeParams params_of(const OracleCase& c, unsigned* expected_interval) {
    EncodeParams p;
    p.width = c.width;
    p.height = c.height;
    p.channels = c.channels;
    p.sampling = c.sampling;
    p.quality = c.quality;
    std::uint64_t per_row = 0;
    const std::uint64_t whole = mcu_count(c, &per_row);
    p.use_restart = c.restart != Restart::kDefault;
    *expected_interval = static_cast<unsigned>(per_row);
    // 70000 does not fit the 16-bit interval field of a JPEG stream, whose largest value is 65535,
    // so no interval is expected.
    if (c.restart == Restart::kHuge) {
        p.restart = 70000;
        *expected_interval = 0;
    } else if (c.restart == Restart::kWholeImage) {
        // An interval as long as the image would never reach a marker, so the header is expected
        // to carry none. For gray_2480x16_q50 the value is 310 * 2 = 620.
        p.restart = static_cast<std::int64_t>(whole);
        *expected_interval = 0;
    }
    return p;
}

// The parameterised cases run under the suite name Frames/OracleTest, so the plain TESTs below
// that also use the name OracleTest form a separate suite.
class OracleTest : public testing::TestWithParam<OracleCase> {};

TEST_P(OracleTest, LibjpegReadsTheStreamAsWritten) {
    const OracleCase& c = GetParam();
    unsigned interval = 0;
    const EncodeParams p = params_of(c, &interval);
    const auto pixels = qvjpeg_testing::photo_like(c.width, c.height, c.channels);
    const auto ours = qvjpeg_testing::encode_image(pixels, p);
    ASSERT_EQ(ours.start, 1);
    ASSERT_EQ(ours.process, 1);
    ASSERT_EQ(ours.end, 1);

    const auto decoded = qvjpeg_testing::libjpeg_decode(ours.bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // libjpeg repairs many damaged streams and merely counts a warning, so a successful decode
    // alone would not show that the stream is sound.
    EXPECT_EQ(decoded.warnings, 0);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    ASSERT_EQ(decoded.components, c.channels);
    if (c.channels == 3) {
        EXPECT_EQ(decoded.h_samp[0], static_cast<int>((c.sampling >> 20) & 0xF));
        EXPECT_EQ(decoded.v_samp[0], static_cast<int>((c.sampling >> 16) & 0xF));
        // The four chroma factors are positive integers, so their product is 1 only when each of
        // them is 1.
        EXPECT_EQ(decoded.h_samp[1] * decoded.v_samp[1] * decoded.h_samp[2] * decoded.v_samp[2], 1);
    }
    EXPECT_EQ(decoded.restart_interval, interval);
    // Among kCases this leaves out just the quality 0 cases.
    if (c.quality >= 50) {
        EXPECT_EQ(decoded.qtable[0], qvjpeg_testing::libjpeg_quality_table(c.quality, 0));
        if (c.channels == 3) {
            EXPECT_EQ(decoded.qtable[1], qvjpeg_testing::libjpeg_quality_table(c.quality, 1));
        }
    }

    // The reference is libjpeg-turbo's fast integer DCT, the class of transform the codec uses:
    // at quality 100 every rounding of an integer transform shows, and its slow DCT keeps more.
    const auto theirs = qvjpeg_testing::libjpeg_decode(qvjpeg_testing::libjpeg_encode(
        pixels, c.width, c.height, c.channels, c.sampling, static_cast<int>(c.quality), true));
    ASSERT_TRUE(theirs.ok) << theirs.error;
    // Both streams pass through the same decoder and are compared with the same source pixels, so
    // the difference comes from the encoders.
    const double our_psnr = qvjpeg_testing::psnr(pixels, decoded.pixels);
    const double their_psnr = qvjpeg_testing::psnr(pixels, theirs.pixels);
    EXPECT_GE(our_psnr, their_psnr - 0.5) << "libjpeg-turbo " << their_psnr;
    // An absolute floor beside the relative one, which would also hold if both results were poor.
    // The 64-pixel limit drops the 1x1 images but keeps 7x10 with its 70 pixels.
    if (c.quality == 75 && c.width * c.height >= 64) {
        EXPECT_GE(our_psnr, c.channels == 3 ? 35 : 38);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, OracleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OracleCase>& info) {
                             // GoogleTest builds the test name from this, so case names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// At the finest quantisation every rounding of the forward transform shows: beside libjpeg-turbo's
// accurate integer transform (cjpeg's default) with the same tables, the same image costs at most
// 1% more bytes and loses no more than 0.3 dB, on gradients, sharp rules, saturated colours and
// every sampling. Four chroma samples are averaged otherwise than there: 4:1:1 costs some bytes.
TEST(OracleTest, FineQualitiesKeepUpWithTheAccurateTransform) {
    using qvjpeg_testing::Samples;
    // Neither side is a multiple of 8 (203 = 25 * 8 + 3, 157 = 19 * 8 + 5), so every sampling also
    // meets partly filled blocks.
    constexpr std::uint32_t kW = 203, kH = 157;
    struct Content {
        const char* name;
        Samples samples;
        std::uint32_t sampling;
        // The allowance for size, 1% unless an entry overrides it as page_411 does.
        std::size_t percent_more_bytes = 1;
    };
    const Content contents[] = {
        {"gradient", qvjpeg_testing::photo_samples(kW, kH, 3), 0x111111},
        {"gradient_420", qvjpeg_testing::photo_samples(kW, kH, 3), 0x221111},
        {"gradient_422", qvjpeg_testing::photo_samples(kW, kH, 3), 0x211111},
        {"rules", qvjpeg_testing::synthetic_samples(kW, kH, 1), 0x111111},
        {"saturated", qvjpeg_testing::saturated_samples(kW, kH), 0x111111},
        {"page_411", qvjpeg_testing::photo_samples(kW, kH, 3), 0x411111, 5},
    };
    for (const Content& c : contents) {
        for (std::uint32_t quality : {90u, 95u, 100u}) {
            SCOPED_TRACE(std::string(c.name) + " q" + std::to_string(quality));
            EncodeParams p;
            p.width = kW;
            p.height = kH;
            p.channels = c.samples.channels;
            p.sampling = c.sampling;
            p.quality = quality;
            const auto ours = qvjpeg_testing::encode_image(c.samples.pixels, p);
            ASSERT_EQ(ours.end, 1);
            const auto theirs_stream =
                qvjpeg_testing::libjpeg_encode(c.samples.pixels, kW, kH, c.samples.channels,
                                               c.sampling, static_cast<int>(quality), false);
            // Both streams are decoded with the accurate option, so that rounding in a faster
            // decoder does not blur the small differences measured here.
            qvjpeg_testing::OracleOptions accurate;
            accurate.accurate = true;
            const auto mine = qvjpeg_testing::libjpeg_decode(ours.bytes, accurate);
            const auto theirs = qvjpeg_testing::libjpeg_decode(theirs_stream, accurate);
            ASSERT_TRUE(mine.ok && theirs.ok) << mine.error << theirs.error;
            const double our_psnr = qvjpeg_testing::psnr(c.samples.pixels, mine.pixels);
            const double their_psnr = qvjpeg_testing::psnr(c.samples.pixels, theirs.pixels);
            EXPECT_GE(our_psnr, their_psnr - 0.3)
                << "ours " << our_psnr << " dB, " << ours.bytes.size() << " bytes; theirs "
                << their_psnr << " dB, " << theirs_stream.size() << " bytes";
            // Integer arithmetic rounds the limit down: a 10000-byte reference allows 10100 bytes
            // at 1% and 10500 at 5%.
            EXPECT_LE(ours.bytes.size(), theirs_stream.size() * (100 + c.percent_more_bytes) / 100);
        }
    }
}

// The full page sizes once each, and djpeg as a second reader.
TEST(OracleTest, FullPagesDecodeWithDjpegSilently) {
    struct Page {
        std::uint32_t width, height, channels, sampling;
    };
    // The width is a whole number of MCUs in both pages, but the height is not: 3508 = 219 * 16 +
    // 4, so the last MCU row is partly filled. Quality is left at the default of EncodeParams.
    for (const Page& page : {Page{2480, 3508, 3, 0x221111}, Page{2480, 3508, 1, 0x111111}}) {
        EncodeParams p;
        p.width = page.width;
        p.height = page.height;
        p.channels = page.channels;
        p.sampling = page.sampling;
        const auto pixels = qvjpeg_testing::photo_like(p.width, p.height, p.channels, 7);
        const auto ours = qvjpeg_testing::encode_image(pixels, p);
        ASSERT_EQ(ours.end, 1);
        const std::string path = testing::TempDir() + "qvjpeg_page.jpg";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(ours.bytes.data(), 1, ours.bytes.size(), f);
        // Closing flushes the buffered bytes, which must be in the file before djpeg opens it.
        std::fclose(f);
        const std::string err = path + ".err";
        // The shell truncates the error file on each run, so messages from the previous page
        // cannot linger. The quotes keep a temporary path with spaces in one piece.
        const std::string cmd = "djpeg -outfile /dev/null '" + path + "' 2>'" + err + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        FILE* e = std::fopen(err.c_str(), "rb");
        ASSERT_NE(e, nullptr);
        // End of file on the first read means the file is empty, so even a warning that left the
        // exit status at 0 would fail here.
        EXPECT_EQ(std::fgetc(e), EOF) << "djpeg wrote to stderr";
        std::fclose(e);
        const auto decoded = qvjpeg_testing::libjpeg_decode(ours.bytes);
        ASSERT_TRUE(decoded.ok);
        EXPECT_GE(qvjpeg_testing::psnr(pixels, decoded.pixels), page.channels == 3 ? 35 : 38);
    }
}

}  // namespace
