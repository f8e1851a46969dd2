// Integer-ratio replication: the byte-expansion examples, 1-bit rows against numpy, whole
// pixels of every sample type, and the sizes that must not wrap.

#include "kel/src/core/scale/public/kel_scalewidthire.h"

#include <gtest/gtest.h>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalewidthire1bit.h"
#include "kel/src/core/scale/public/kel_scalewidthire1bitengine.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbits.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Goes through the public operation rather than an engine, so the choice between the 1-bit and
// multi-bit paths is exercised as well.
codec_test::Result replicate(Job& job, const KEL_Header& header, const Bytes& rows,
                             unsigned long factor) {
    return run_op<KEL_ScaleWidthIRE>(job, header, rows, factor);
}

// One 1-bit row straight from the engine, fill bits as it wrote them.
Bytes widen_bits(std::uint64_t width, const Bytes& row, unsigned long factor) {
    Job job;
    KEL_Header header(job);
    describe(header, width, 1, 1, 1);
    RowSource src(job, row);
    testing::RecordingDstBuffer dst(job, 1);
    bool ok = false;
    // The engine comes back even when initiate() fails; ok carries that result, so it is checked
    // before the engine is run.
    auto* engine = initiated<KEL_ScaleWidthIRE1BitEngine>(job, header, src, dst, ok, factor);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(engine->execute());
    EXPECT_EQ(engine->header()->width, width * factor);
    engine->destroy();
    return dst.bytes;
}

TEST(ScaleWidthIRE1Bit, ExpansionTableExamples) {
    // Bits run from the most significant down. 0xB0 is 1011 0000; doubled, its first four pixels
    // become 11 00 11 11, or 0xCF, and its last four 0x00. Width 3 by 3 turns 101 into 111 000
    // 111, which fills 0xE3 and one bit of 0x80.
    const struct {
        std::uint64_t width;
        Bytes row;
        unsigned long factor;
        // The unused low bits of the last byte must be 0: one set pixel by 13 gives 13 ones, so
        // 0xFF, then 0xF8 with three clear fill bits.
        Bytes want;
    } cases[] = {
        {8, {0xB0}, 2, {0xCF, 0x00}},
        {8, {0x80}, 3, {0xE0, 0x00, 0x00}},
        {3, {0xA0}, 3, {0xE3, 0x80}},
        {3, {0xBF}, 3, {0xE3, 0x80}},  // input fill bits set: output fill bits still 0
        {16, {0xFF, 0x01}, 2, {0xFF, 0xFF, 0x00, 0x03}},
        {1, {0xFF}, 13, {0xFF, 0xF8}},
        {9, {0x00, 0xFF}, 4, {0x00, 0x00, 0x00, 0x00, 0xF0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.factor);
        EXPECT_EQ(widen_bits(c.width, c.row, c.factor), c.want);
    }
}

TEST(ScaleWidthIRE1Bit, RowsMatchNumpy) {
    const struct {
        std::uint64_t width;
        unsigned long factor;
    } cases[] = {{1, 2}, {7, 3}, {8, 5}, {13, 2}, {29, 7}, {64, 9}, {333, 4}, {100, 64}};
    const std::uint64_t height = 5;
    std::vector<Bytes> inputs;
    NumpyJobs numpy;
    for (const auto& c : cases) {
        // Rows are padded to whole bytes: 13 pixels take (13 + 7) / 8 = 2.
        const std::uint64_t row = (c.width + 7) / 8;
        Bytes rows = random_bytes(row * height, static_cast<unsigned>(c.width));
        // Every fill bit set: only the pixels of the width may count.
        for (std::uint64_t y = 0; y < height; ++y) {
            // Width 13 uses 5 bits of its last byte, so 0xFF >> 5 = 0x07 sets the three below
            // them. A width divisible by 8 has no fill bits, and the shift by 8 leaves 0.
            rows[y * row + row - 1] |=
                static_cast<std::uint8_t>(0xFFu >> (c.width % 8 == 0 ? 8 : c.width % 8));
        }
        // Jobs are queued here and run together below; outputs are read back by index, so inputs,
        // cases and queued jobs must stay in the same order.
        numpy.add("replicate " + std::to_string(c.width) + " " + std::to_string(height) + " " +
                      std::to_string(c.factor),
                  rows);
        inputs.push_back(rows);
    }
    numpy.run();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << cases[i].width << " x " << cases[i].factor);
        Job job;
        KEL_Header header(job);
        describe(header, cases[i].width, height, 1, 1);
        const codec_test::Result got = replicate(job, header, inputs[i], cases[i].factor);
        EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
        EXPECT_EQ(got.bytes, numpy.output(i));
    }
}

TEST(ScaleWidthIRE8xNBits, WholePixelsRepeated) {
    Job job;
    KEL_Header rgb(job);
    describe(rgb, 2, 1, 8, 3);
    // Two RGB pixels by 2: the three samples of a pixel move together, giving 1 2 3 1 2 3 and not
    // 1 1 2 2 3 3.
    EXPECT_EQ(replicate(job, rgb, {1, 2, 3, 4, 5, 6}, 2).bytes,
              (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));

    Job signed_job;
    KEL_Header gray16(signed_job);
    // Two rows of two pixels. The extremes of short show that signed values pass through
    // unchanged, and the second row that each row starts from its own pixels.
    describe(gray16, 2, 2, 16, 1, KEL_DataType::s_integer_id);
    const std::vector<short> samples = {-32768, 32767, -1, 5};
    const codec_test::Result got = replicate(signed_job, gray16, to_bytes(samples), 3);
    EXPECT_EQ(
        from_bytes<short>(got.bytes),
        (std::vector<short>{-32768, -32768, -32768, 32767, 32767, 32767, -1, -1, -1, 5, 5, 5}));

    Job five;
    KEL_Header wide(five);
    // Five channels have no loop of their own in process(), so this takes the general one. A pixel
    // is 5 x 2 = 10 bytes, and the 20 bytes hold two of them.
    describe(wide, 2, 1, 16, 5);
    const Bytes pixels = random_bytes(20, 9);
    EXPECT_EQ(replicate(five, wide, pixels, 2).bytes, pick_pixels(pixels, 10, {0, 0, 1, 1}));
}

TEST(ScaleWidthIRE, FactorOneAndPalettes) {
    Job job;
    KEL_Header header(job);
    describe(header, 3, 1, 8, 1);
    add_palette(header, 3);
    const Bytes row = {2, 0, 1};
    KEL_Engine* src = KEL_ReadByteArray(job).engine(header, row.data(), row.size(), nullptr);
    // Factor 1 hands back the source engine itself, from the general class and both specific ones,
    // so src is still unread when it is widened below.
    EXPECT_EQ(KEL_ScaleWidthIRE(job).engine(src, 1), src);
    EXPECT_EQ(KEL_ScaleWidthIRE8xNBits(job).engine(src, 1), src);
    EXPECT_EQ(KEL_ScaleWidthIRE1Bit(job).engine(src, 1), src);
    KEL_Engine* wider = KEL_ScaleWidthIRE(job).engine(src, 2);
    ASSERT_NE(wider, nullptr);
    EXPECT_EQ(wider->header()->width, 6u);
    // Repeating a pixel repeats its palette index, so the palette has to reach the output header
    // unchanged.
    EXPECT_TRUE(wider->header()->palette() == header.palette());
}

TEST(ScaleWidthIRE, Refusals) {
    // The message column tells which layer refuses: a zero factor gets as far as the engine's
    // initiate(), while 4-bit and 32-bit samples are turned away earlier, in engine().
    const struct {
        const char* name;
        std::uint64_t width;
        std::uint16_t bits;
        std::uint16_t channels;
        unsigned long factor;
        unsigned int status;
        const char* text;
    } cases[] = {
        {"factor 0, 1-bit", 8, 1, 1, 0, KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleWidthIRE1BitEngine::initiate()"},
        {"factor 0, 8-bit", 8, 8, 1, 0, KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleWidthIRE8xNBitsEngine::initiate()"},
        {"1-bit, three channels", 8, 1, 3, 2, KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIRE1BitEngine::initiate()"},
        {"4-bit", 8, 4, 1, 2, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleWidthIRE8xNBits::engine()"},
        {"32-bit", 8, 32, 1, 2, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleWidthIRE8xNBits::engine()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, c.width, 1, c.bits, c.channels);
        const codec_test::Result got = replicate(job, header, Bytes(64), c.factor);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.message, c.text);
        EXPECT_TRUE(got.bytes.empty());
    }
    Job job;
    EXPECT_EQ(KEL_ScaleWidthIRE(job).engine(nullptr, 2), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthIRE::engine()");
    // A new job for each class, so that the message read can come only from the call just made.
    Job one_bit;
    EXPECT_EQ(KEL_ScaleWidthIRE1Bit(one_bit).engine(nullptr, 2), nullptr);
    EXPECT_STREQ(one_bit.status().message(), "KEL_ScaleWidthIRE1Bit::engine()");
    Job multi_bit;
    EXPECT_EQ(KEL_ScaleWidthIRE8xNBits(multi_bit).engine(nullptr, 2), nullptr);
    EXPECT_STREQ(multi_bit.status().message(), "KEL_ScaleWidthIRE8xNBits::engine()");
}

// Sizes whose products wrap 64 bits: a wrapped table or row would be overrun.
TEST(ScaleWidthIRE, WrappingSizesAreRefused) {
    // The first and third cases wrap the pixel count: 2^40 x 2^30 = 2^70 and 2^34 x 2^31 = 2^65.
    // In the second the width is 8 x 2^57 = 2^60 and fits, so a check of the width alone would not
    // refuse it. In the last, 2^58 pixels fit, but at 4 x 16 = 64 bits each the row is 2^64 bits.
    const struct {
        const char* name;
        std::uint64_t width;
        std::uint16_t bits;
        std::uint16_t channels;
        unsigned long factor;
    } cases[] = {
        {"1-bit output width", 1ull << 40, 1, 1, 1ul << 30},
        {"1-bit expansion table", 8, 1, 1, 1ul << 57},
        {"8-bit output width", 1ull << 34, 8, 3, 1ul << 31},
        {"16-bit output row", 1ull << 33, 16, 4, 1ul << 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, c.width, 1, c.bits, c.channels);
        RowSource src(job, {});
        testing::RecordingDstBuffer dst(job, 1);
        // Starts out true so that the refusal has to be reported through it.
        bool ok = true;
        KEL_Engine* engine = nullptr;
        const char* text = nullptr;
        const char* file = nullptr;
        if (c.bits == 1) {
            engine = initiated<KEL_ScaleWidthIRE1BitEngine>(job, header, src, dst, ok, c.factor);
            text = "KEL_ScaleWidthIRE1BitEngine::initiate()";
            file = "kel_scalewidthire1bitengine.cpp";
        } else if (c.bits == 8) {
            engine = initiated<KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>>(job, header, src, dst,
                                                                              ok, c.factor);
            text = "KEL_ScaleWidthIRE8xNBitsEngine::initiate()";
            file = "kel_scalewidthire8xnbitsengine.cpp";
        } else {
            engine = initiated<KEL_ScaleWidthIRE8xNBitsEngine<unsigned short>>(job, header, src,
                                                                               dst, ok, c.factor);
            text = "KEL_ScaleWidthIRE8xNBitsEngine::initiate()";
            file = "kel_scalewidthire8xnbitsengine.cpp";
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), text);
        // The size checks live in shared helpers that are handed the caller's location; the error
        // must name the engine's file and not theirs.
        EXPECT_STREQ(job.status().file_name(), file);
        // An engine whose initiate() failed still has to be destroyed.
        engine->destroy();
    }
}

}  // namespace
}  // namespace kel
