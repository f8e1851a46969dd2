// The strip decoding operations of the TIFF reader: 4-bit widening, predictor 2, the
// run-length join and the CCITT strip decoders' pass-through.

#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/tiff/public/kel_alignyqvrle.h"
#include "kel/src/core/tiff/public/kel_convertbits4to8.h"
#include "kel/src/core/tiff/public/kel_decodemmrfortiff.h"
#include "kel/src/core/tiff/public/kel_decodemmrtoqvrlefortiff.h"
#include "kel/src/core/tiff/public/kel_reconstructdiff.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// Builds a picture from packed sample bytes. Three channels are taken as RGB and other counts as
// gray, so a test that needs another colour type sets it afterwards.
Picture line(std::uint64_t width, std::uint16_t bits, std::uint16_t channels,
             std::vector<unsigned char> samples, std::uint64_t height = 1) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.channels = channels;
    p.color = channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray();
    p.samples = std::move(samples);
    return p;
}

// Runs the 4-bit conversion over the picture, optionally after rewriting the header so that the
// same samples count as palette indices.
crop_test::Output widened(const Picture& p, bool palette) {
    return crop_test::run(p, [&](KEL_Manager& job, KEL_Engine* in) -> KEL_Engine* {
        if (palette) {
            KEL_Header indexed(job);
            indexed.copy_from(*in->header());
            KEL_Header::KEL_Palette table(job);
            // Entry i holds 17 * i, the value that widening a gray nibble gives. An index that was
            // wrongly widened or looked up would therefore show as 0xAA instead of 0x0A.
            const unsigned char gray[16] = {0, 17, 34, 51, 68, 85, 102, 119,
                                            136, 153, 170, 187, 204, 221, 238, 255};
            table.bits = 8;
            table.channels = 1;
            table.entries = 16;
            if (!table.value(gray, sizeof gray) || !indexed.palette(table)) {
                return nullptr;
            }
            in = KEL_RewriteHeader(job).engine(in, indexed);
        }
        return KEL_ConvertBits4To8(job).engine(in);
    });
}

TEST(ConvertBits4To8, WidensValuesAndKeepsIndices) {
    // A gray nibble is repeated in both halves of the byte, so 0xA becomes 0xAA, while a palette
    // index keeps its value as 0x0A. At width 3 the row 0x7F 0x3C holds the nibbles 7, F, 3 and C,
    // and the C is padding.
    struct Case {
        const char* name;
        std::uint64_t width;
        bool palette;
        std::vector<unsigned char> in;
        std::vector<unsigned char> out;
    } cases[] = {
        {"gray", 4, false, {0x0F, 0xA5}, {0x00, 0xFF, 0xAA, 0x55}},
        {"palette", 4, true, {0x0F, 0xA5}, {0x00, 0x0F, 0x0A, 0x05}},
        {"odd width drops the padding nibble", 3, false, {0x7F, 0x3C}, {0x77, 0xFF, 0x33}},
    };
    for (const Case& c : cases) {
        const crop_test::Output out = widened(line(c.width, 4, 1, c.in), c.palette);
        ASSERT_TRUE(out.built) << c.name << ": " << out.message;
        EXPECT_EQ(out.bytes, c.out) << c.name;
    }
}

// Samples that already have 8 bits are refused while the chain is built, and the message shows
// that the engine's own initiate() did it.
TEST(ConvertBits4To8, RefusesOtherDepths) {
    const crop_test::Output out = widened(line(2, 8, 1, {1, 2}), false);
    EXPECT_FALSE(out.built);
    EXPECT_EQ(out.status, KEL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(out.message, "KEL_ConvertBits4To8Engine::initiate()");
}

// Runs the picture through KEL_ReconstructDiff, where the planar flag and the channel count choose
// the engine.
crop_test::Output reconstructed(const Picture& p, bool planar) {
    return crop_test::run(p, [&](KEL_Manager& job, KEL_Engine* in) {
        return KEL_ReconstructDiff(job).engine(in, planar);
    });
}

TEST(ReconstructDiff, UndoesHorizontalDifferencesModulo256) {
    // Each channel sums on its own. The first goes 10, then 10 + 250 = 260 stored as 4, then 14;
    // the third goes 30, 32, then 32 + 255 = 287 stored as 31.
    const crop_test::Output chunky =
        reconstructed(line(3, 8, 3, {10, 20, 30, 250, 1, 2, 10, 0, 255}), false);
    EXPECT_EQ(chunky.bytes, (std::vector<unsigned char>{10, 20, 30, 4, 21, 32, 14, 21, 31}));
    // 200 + 100 = 300 wraps to 44, and a difference of 0 repeats it.
    const crop_test::Output planar = reconstructed(line(3, 8, 1, {200, 100, 0}), true);
    EXPECT_EQ(planar.bytes, (std::vector<unsigned char>{200, 44, 44}));
    // Rows stay independent of each other.
    const crop_test::Output rows = reconstructed(line(2, 8, 1, {1, 1, 5, 5}, 2), false);
    EXPECT_EQ(rows.bytes, (std::vector<unsigned char>{1, 2, 5, 10}));
}

TEST(ReconstructDiff, RefusesWhatPredictorTwoIsNotDefinedFor) {
    // Five channels exceed the chunky limit of 4, and the other picture fails on its 16-bit
    // samples. Neither is planar or single-channel, so both reach the chunky engine, whose name is
    // expected in the message.
    Picture five = line(1, 8, 5, {1, 2, 3, 4, 5});
    five.color = KEL_ColorType::unknown();
    const Picture wide = line(1, 16, 3, {0, 1, 0, 2, 0, 3});
    for (const Picture& p : {five, wide}) {
        const crop_test::Output out = reconstructed(p, false);
        EXPECT_FALSE(out.built);
        EXPECT_EQ(out.status, KEL_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(out.message, "KEL_ReconstructDiffChunkyEngine::initiate()");
    }
    // A null input is turned down by the chooser itself, before either form is tried, so the
    // message names a different method.
    Job job;
    EXPECT_EQ(KEL_ReconstructDiff(job).engine(nullptr, false), nullptr);
    EXPECT_EQ(std::string(job.status().message()), "KEL_ReconstructDiff::engine()");
}

// Makes a run-length picture whose height is the number of run lists.
Picture lines(std::uint64_t width, const std::vector<std::vector<std::uint32_t>>& runs) {
    Picture p = crop_test::run_length_picture(width, runs.size(), runs);
    p.color = KEL_ColorType::gray_reverse();
    return p;
}

TEST(AlignYQVRLE, StacksRunLengthStreams) {
    Job job;
    const Picture top = lines(100, {{0, 10}, {5, 20, 30, 40}});
    const Picture bottom = lines(100, {{90, 100}});
    KEL_Vector<KEL_Engine*> inputs(job);
    // The inputs have 2 rows and 1 row, so the joined header must report 3, and the bytes of the
    // top input must come first.
    inputs.push_back(crop_test::source(job, top));
    inputs.push_back(crop_test::source(job, bottom));
    KEL_Engine* joined = KEL_AlignYQVRLE(job).engine(inputs);
    ASSERT_NE(joined, nullptr) << job.status().message();
    EXPECT_EQ(joined->header()->height, 3u);
    std::vector<unsigned char> both = top.samples;
    both.insert(both.end(), bottom.samples.begin(), bottom.samples.end());
    // Blocks of any size come through whole, input after input, with no empty block between.
    EXPECT_EQ(crop_test::drain(job, joined, 4096).bytes, both);
}

TEST(AlignYQVRLE, OneInputIsItselfAndUnequalWidthsAreRefused) {
    Job job;
    KEL_Vector<KEL_Engine*> one(job);
    one.push_back(crop_test::source(job, lines(100, {{0, 1}})));
    // With a single input there is nothing to join, so the very same engine is expected back,
    // checked by pointer.
    EXPECT_EQ(KEL_AlignYQVRLE(job).engine(one), one[0]);

    KEL_Vector<KEL_Engine*> uneven(job);
    uneven.push_back(crop_test::source(job, lines(100, {{0, 1}})));
    // One pixel of difference in width is enough for the join to be refused.
    uneven.push_back(crop_test::source(job, lines(101, {{0, 1}})));
    EXPECT_EQ(KEL_AlignYQVRLE(job).engine(uneven), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(std::string(job.status().message()), "KEL_AlignYQVRLEEngine::initiate()");
}

TEST(DecodeCCITTForTIFF, DecodedUpstreamComesBackUnchanged) {
    Job job;
    // The input is already decoded, as raw bits here and as run lengths further down, so each
    // decoder must return the pointer it was given. The empty offsets vector shows that no strip
    // positions are needed for that.
    KEL_Engine* raw = crop_test::source(job, line(8, 1, 1, {0x0F}));
    const KEL_Vector<unsigned int> none(job);
    KEL_DecodeMMROption option(job);
    EXPECT_EQ(KEL_DecodeMMRForTIFF(job, option).engine(raw, none, 0), raw);
    KEL_Engine* run_length = crop_test::source(job, lines(8, {{0, 4}}));
    EXPECT_EQ(KEL_DecodeMMRToQVRLEForTIFF(job, option).engine(run_length, none, 0), run_length);
    // A null input is not passed through quietly: the result is null and the status names the
    // decoder's engine().
    EXPECT_EQ(KEL_DecodeMMRForTIFF(job, option).engine(nullptr, none, 0), nullptr);
    EXPECT_EQ(std::string(job.status().message()), "KEL_DecodeMMRForTIFF::engine()");
}

}  // namespace
}  // namespace kel
