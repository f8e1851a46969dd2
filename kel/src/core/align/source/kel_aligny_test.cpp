/*
 * Checks the vertical join from the outside: the joined bytes, the pass-through of a single input,
 * and the status left by each refusal. Sources are built in a job, joined, and then either drained
 * to bytes or expected to give null. The expected output needs no reference file, because a join
 * of equal-width rows is the samples of one picture followed by those of the next.
 */
#include "kel/src/core/align/public/kel_aligny.h"

#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// The last argument, w + 7 * h, varies with the size: 13 x 3 gives 34 and 13 x 5 gives 48, so the
// two halves of a join do not share it.
Picture picture(std::uint64_t w, std::uint64_t h, std::uint16_t bits = 8, std::uint16_t c = 1,
                const KEL_DataType* type = KEL_DataType::u_integer_id) {
    return crop_test::random_picture(w, h, bits, c, type, static_cast<unsigned>(w + 7 * h));
}

TEST(AlignY, JoinsRowsInInputOrder) {
    struct Case {
        const char* name;
        Picture a, b;
    };
    const Case cases[] = {
        {"8-bit heights 3 and 5", picture(13, 3), picture(13, 5)},
        // Padding bits are set in the fixture and copied as they are.
        {"1-bit", picture(13, 3, 1), picture(13, 5, 1)},
        {"16-bit signed RGB", picture(4, 2, 16, 3, KEL_DataType::s_integer_id),
         picture(4, 1, 16, 3, KEL_DataType::s_integer_id)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Vector<KEL_Engine*> inputs(job);
        inputs.push_back(crop_test::source(job, c.a));
        inputs.push_back(crop_test::source(job, c.b));
        KEL_Engine* joined = KEL_AlignY(job).engine(inputs);
        ASSERT_NE(joined, nullptr) << job.status().message();
        const auto out = crop_test::drain(job, joined);
        EXPECT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(out.height, c.a.height + c.b.height);
        // Equal widths mean equal row sizes, so appending the samples is the exact result. For the
        // 1-bit case a row of 13 samples takes 2 bytes, which makes 6 bytes from the first picture
        // and 10 from the second.
        std::vector<unsigned char> expected = c.a.samples;
        expected.insert(expected.end(), c.b.samples.begin(), c.b.samples.end());
        EXPECT_EQ(out.bytes, expected);
    }
}

// Run-length and 4-bit pictures are both refused when two of them are joined. Alone they must come
// back as the same pointer, with no status recorded.
TEST(AlignY, OneInputIsReturnedUnchecked) {
    Job job;
    KEL_Vector<KEL_Engine*> inputs(job);
    Picture rle = crop_test::run_length_picture(30, 1, {{1, 2}});
    inputs.push_back(crop_test::source(job, rle));
    EXPECT_EQ(KEL_AlignY(job).engine(inputs), inputs[0]);
    inputs[0] = crop_test::source(job, picture(3, 3, 4));
    EXPECT_EQ(KEL_AlignY(job).engine(inputs), inputs[0]);
    EXPECT_EQ(job.status().ext_code(), 0u);
}

TEST(AlignY, RefusalsRecordTheirStatusAndLeaveNoReaderBehind) {
    const unsigned unsupported = KEL_ERROR_NOT_SUPPORTED;
    const unsigned invalid = KEL_ERROR_INVALID_PARAM;
    Picture rle = crop_test::run_length_picture(30, 1, {{1, 2}});
    // Differs from a plain 8 x 2 picture in its colour type alone, so no other rule can cause the
    // refusal.
    Picture colour = picture(8, 2);
    colour.color = KEL_ColorType::gray_reverse();
    struct Case {
        const char* name;
        std::vector<Picture> inputs;  // a picture of width 0 stands for a null input
        unsigned code;
        const char* message;
    };
    const Picture null_input = [] {
        Picture p;
        p.width = 0;
        return p;
    }();
    // The message names the stage that refused: engine() for bad input lists, KEL_AlignEngine for
    // sample layouts, and KEL_AlignYEngine for widths, which are looked at only after the layouts
    // have passed.
    const std::vector<Case> cases = {
        {"no inputs", {}, invalid, "KEL_AlignY::engine()"},
        {"one null input", {null_input}, invalid, "KEL_AlignY::engine()"},
        {"null second input", {picture(8, 2), null_input}, invalid, "KEL_AlignY::engine()"},
        {"widths 100 and 101",
         {picture(100, 2), picture(101, 2)},
         unsupported,
         "KEL_AlignYEngine::initiate()"},
        {"three-channel 1-bit",
         {picture(8, 2, 1, 3), picture(8, 2, 1, 3)},
         unsupported,
         "KEL_AlignEngine::initiate()"},
        {"4-bit", {picture(8, 2, 4), picture(8, 2, 4)}, unsupported, "KEL_AlignEngine::initiate()"},
        {"floating",
         {picture(8, 2, 32, 1, KEL_DataType::floating_id),
          picture(8, 2, 32, 1, KEL_DataType::floating_id)},
         unsupported,
         "KEL_AlignEngine::initiate()"},
        {"run-length", {rle, rle}, unsupported, "KEL_AlignEngine::initiate()"},
        {"8 and 16 bits",
         {picture(8, 2), picture(8, 2, 16)},
         unsupported,
         "KEL_AlignEngine::initiate()"},
        {"colour types differ",
         {picture(8, 2), colour},
         unsupported,
         "KEL_AlignEngine::initiate()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Vector<KEL_Engine*> inputs(job);
        for (const Picture& p : c.inputs) {
            inputs.push_back(p.width == 0 ? nullptr : crop_test::source(job, p));
        }
        // Counted after the sources are built, so that their own blocks do not show up in the
        // difference.
        const long blocks = job.memory_manager().live_blocks();
        EXPECT_EQ(KEL_AlignY(job).engine(inputs), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.message);
        // The readers taken and the destination buffer are gone again.
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
    }
}

// Both headers describe the same samples, bits and colour type, and only the palette contents
// differ. This shows that palettes are compared by value and not just by size or presence.
TEST(AlignY, PalettesMustBeEqual) {
    Job job;
    KEL_Vector<KEL_Engine*> inputs(job);
    const Picture p = picture(8, 2);
    for (unsigned char shade : {1, 2}) {
        KEL_Header header(job);
        p.describe(header);
        header.color_type(KEL_ColorType::s_rgb());
        KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = 256;
        // 256 entries of 3 one-byte channels make 768 bytes, all 1 for the first input and all 2
        // for the second.
        const std::vector<unsigned char> colours(768, shade);
        ASSERT_TRUE(palette.value(colours.data(), 768));
        ASSERT_TRUE(header.palette(palette));
        inputs.push_back(
            KEL_ReadByteArray(job).engine(header, p.samples.data(), p.samples.size(), nullptr));
    }
    EXPECT_EQ(KEL_AlignY(job).engine(inputs), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_AlignEngine::initiate()");
}

}  // namespace
}  // namespace kel
