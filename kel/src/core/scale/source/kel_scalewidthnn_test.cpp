// Nearest neighbour on raw rows: which input pixel each output pixel takes, the hand-over to
// replication, the fill bits of 1-bit rows and the inputs it refuses.

#include "kel/src/core/scale/public/kel_scalewidthnn.h"

#include <gtest/gtest.h>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalewidthire1bitengine.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"
#include "kel/src/core/scale/public/kel_scalewidthnnengine.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Goes through the operation rather than the engine, so a width equal to the source's, or a
// multiple of it, takes the shortcuts in KEL_ScaleWidthNN::engine(). The result carries status,
// message and output bytes, which lets one helper serve both the pixel checks and the refusals.
codec_test::Result scale_nn(Job& job, const KEL_Header& header, const Bytes& rows,
                            unsigned long width) {
    return run_op<KEL_ScaleWidthNN>(job, header, rows, width);
}

// No case here is a whole multiple, so each one reaches the gathering engine instead of
// replication. In 2 -> 3 the ratio is 2/3 and the centres are 1/3, 1 and 5/3: a centre exactly on
// a boundary belongs to the pixel on its right, which gives 0, 1, 1.
TEST(ScaleWidthNN, EachOutputPixelTakesThePixelUnderItsCentre) {
    const struct {
        std::uint64_t from;
        unsigned long to;
        Bytes taken;
    } cases[] = {
        {10, 4, {1, 3, 6, 8}},  // ratio 2.5: centres 1.25, 3.75, 6.25, 8.75
        {2, 3, {0, 1, 1}},     {5, 3, {0, 2, 4}}, {7, 9, {0, 1, 1, 2, 3, 4, 5, 5, 6}}, {3, 1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        Job job;
        KEL_Header header(job);
        describe(header, c.from, 2, 8, 1);
        Bytes rows;
        // A pixel's value is its column, plus 100 in the second row, so an output byte tells which
        // input pixel it came from. The second row also checks that offsets worked out once serve
        // later rows.
        for (std::uint64_t y = 0; y < 2; ++y) {
            for (std::uint64_t x = 0; x < c.from; ++x) {
                rows.push_back(static_cast<std::uint8_t>(x + 100 * y));
            }
        }
        Bytes want = c.taken;
        for (std::uint8_t v : c.taken) {
            want.push_back(static_cast<std::uint8_t>(v + 100));
        }
        const codec_test::Result got = scale_nn(job, header, rows, c.to);
        EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
        EXPECT_EQ(got.bytes, want);
    }
}

// These raw pixels are 6 and 5 bytes wide, sizes without a fixed-size copy in gather_pixels(), so
// both go through its general branch.
TEST(ScaleWidthNN, WholePixelsOfEveryDepthAndPalettesKept) {
    // 16-bit RGB and 5-channel 8-bit pixels move whole; a palette image keeps its palette.
    Job job;
    KEL_Header header(job);
    describe(header, 5, 1, 16, 3);
    const Bytes rows = random_bytes(30, 5);
    EXPECT_EQ(scale_nn(job, header, rows, 3).bytes, pick_pixels(rows, 6, {0, 2, 4}));

    Job five;
    KEL_Header wide(five);
    describe(wide, 3, 1, 8, 5);
    const Bytes pixels = random_bytes(15, 6);
    // The ratio 0.75 puts the centres at 0.375, 1.125, 1.875 and 2.625, hence pixels 0, 1, 1, 2.
    EXPECT_EQ(scale_nn(five, wide, pixels, 4).bytes, pick_pixels(pixels, 5, {0, 1, 1, 2}));

    Job indexed;
    KEL_Header palette_header(indexed);
    describe(palette_header, 4, 1, 8, 1);
    add_palette(palette_header, 4);
    KEL_ReadByteArray read(indexed);
    const Bytes indexes = {3, 1, 2, 0};
    KEL_Engine* src = read.engine(palette_header, indexes.data(), indexes.size(), nullptr);
    // 3 is no multiple of 4, so this appends the gathering engine. No row is run: the width and
    // the palette are read from the header that engine presents.
    KEL_Engine* scaled = KEL_ScaleWidthNN(indexed).engine(src, 3);
    ASSERT_NE(scaled, nullptr);
    EXPECT_TRUE(scaled->header()->palette() == palette_header.palette());
    EXPECT_EQ(scaled->header()->width, 3u);
}

TEST(ScaleWidthNN, SameWidthAndWholeMultiples) {
    Job job;
    KEL_Header header(job);
    describe(header, 3, 1, 8, 3);
    const Bytes rows = random_bytes(9, 1);
    KEL_ReadByteArray read(job);
    KEL_Engine* src = read.engine(header, rows.data(), rows.size(), nullptr);
    // Comparing pointers shows that an equal width appends no pass at all.
    EXPECT_EQ(KEL_ScaleWidthNN(job).engine(src, 3), src);
    KEL_Engine* doubled = KEL_ScaleWidthNN(job).engine(src, 6);
    // The factor is 6 / 3 = 2. Only the engine's type can show the hand-over, because gathering at
    // ratio 0.5 would yield the same bytes.
    EXPECT_NE(dynamic_cast<KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>*>(doubled), nullptr);

    Job bilevel;
    KEL_Header one_bit(bilevel);
    describe(one_bit, 9, 1, 1, 1);
    // Nine pixels take two bytes, and only the top bit of the second one belongs to the row.
    const Bytes bits = {0xA5, 0x80};
    KEL_Engine* bit_src = KEL_ReadByteArray(bilevel).engine(one_bit, bits.data(), 2, nullptr);
    KEL_Engine* tripled = KEL_ScaleWidthNN(bilevel).engine(bit_src, 27);
    EXPECT_NE(dynamic_cast<KEL_ScaleWidthIRE1BitEngine*>(tripled), nullptr);
}

TEST(ScaleWidthNNEngine, OneBitRowsLeaveFillBitsZero) {
    // 10 pixels 1011001110 with every fill bit set, shrunk to 5: pixels 1, 3, 5, 7, 9 (01010).
    Job job;
    KEL_Header header(job);
    describe(header, 10, 2, 1, 1);
    // Each row is two bytes, of which the last six bits are fill. They are set to 1 so that any of
    // them reaching the output would be seen.
    scale_test::RowSource src(job, {0xB3, 0xBF, 0xFF, 0xFF});
    testing::RecordingDstBuffer dst(job, 1);
    bool ok = false;
    auto* engine = initiated<KEL_ScaleWidthNNEngine>(job, header, src, dst, ok, 5ul);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(engine->execute());
    EXPECT_TRUE(engine->execute());
    // The two rows are used up, so the third call gets no input and returns false. The release
    // count below stays at 2 because a row that was not obtained is not given back.
    EXPECT_FALSE(engine->execute());
    EXPECT_EQ(dst.bytes, (Bytes{0x50, 0xF8}));  // then all ones; three fill bits 0 each
    EXPECT_EQ(src.releases, 2);
    engine->destroy();
}

// Apart from the floating point case, which fails on depth as well as type, each refused case
// breaks a single condition of check_src_condition(), so dropping one condition makes a case fail.
TEST(ScaleWidthNNEngine, RefusedInputs) {
    const struct {
        const char* name;
        std::uint64_t width;
        std::uint16_t bits;
        std::uint16_t channels;
        const KEL_DataType* type;
        const KEL_EncodeType* code;
        unsigned int status;
    } cases[] = {
        {"1-bit with three channels", 8, 1, 3, KEL_DataType::u_integer_id, KEL_EncodeType::raw(),
         KEL_ERROR_NOT_SUPPORTED},
        {"4-bit", 8, 4, 1, KEL_DataType::u_integer_id, KEL_EncodeType::raw(),
         KEL_ERROR_NOT_SUPPORTED},
        {"32-bit", 8, 32, 1, KEL_DataType::u_integer_id, KEL_EncodeType::raw(),
         KEL_ERROR_NOT_SUPPORTED},
        {"floating point", 8, 32, 1, KEL_DataType::floating_id, KEL_EncodeType::raw(),
         KEL_ERROR_NOT_SUPPORTED},
        {"run-length", 8, 1, 1, KEL_DataType::u_integer_id, KEL_EncodeType::qv_rle(),
         KEL_ERROR_NOT_SUPPORTED},
        // Source positions are 32-bit: a wider row would be gathered from wrapped offsets.
        {"width 2^32", 1ull << 32, 8, 1, KEL_DataType::u_integer_id, KEL_EncodeType::raw(),
         KEL_ERROR_NOT_SUPPORTED},
        {"width 2^32 - 1", 0xFFFFFFFFull, 1, 1, KEL_DataType::u_integer_id, KEL_EncodeType::raw(),
         KEL_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, c.width, 1, c.bits, c.channels, c.type, c.code);
        // The source holds no rows, since only initiate() is under test. That makes the width of
        // 2^32 - 1 cheap to try: the offset table has one entry per output pixel, here three.
        scale_test::RowSource src(job, {});
        testing::RecordingDstBuffer dst(job, 1);
        bool ok = false;
        auto* engine = initiated<KEL_ScaleWidthNNEngine>(job, header, src, dst, ok, 3ul);
        EXPECT_EQ(ok, c.status == KEL_SUCCESS);
        EXPECT_EQ(job.status().ext_code(), c.status);
        if (c.status != KEL_SUCCESS) {
            EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthNNEngine::initiate()");
            EXPECT_STREQ(job.status().file_name(), "kel_scalewidthnnengine.cpp");
        }
        // A refused engine is destroyed too, which exercises taking down one whose setup stopped
        // early.
        engine->destroy();
    }
}

TEST(ScaleWidthNN, OperationRefusals) {
    Job job;
    EXPECT_EQ(KEL_ScaleWidthNN(job).engine(nullptr, 4), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthNN::engine()");
    EXPECT_STREQ(job.status().file_name(), "kel_scalewidthnn.cpp");

    // Width 0 is a whole multiple: replication refuses the factor 0.
    Job zero;
    KEL_Header header(zero);
    describe(header, 4, 1, 8, 1);
    // 0 % 4 is 0, so the operation passes on the factor 0 / 4 = 0, and the message comes from the
    // replication engine instead of this operation.
    const codec_test::Result got = scale_nn(zero, header, Bytes(4), 0);
    EXPECT_EQ(got.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(got.message, "KEL_ScaleWidthIRE8xNBitsEngine::initiate()");
}

}  // namespace
}  // namespace kel
