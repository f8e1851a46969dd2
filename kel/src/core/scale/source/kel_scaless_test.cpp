// Block sub-sampling: every sample type against numpy slicing, the documented sizes, skip()
// and the inputs refused.

#include "kel/src/core/scale/public/kel_scaless.h"

#include <gtest/gtest.h>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalessengine.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Steps come before offsets, and x before y, in the same order as KEL_ScaleSS::engine takes them.
codec_test::Result subsample(Job& job, const KEL_Header& header, const Bytes& rows,
                             unsigned long xs, unsigned long ys, unsigned long xo,
                             unsigned long yo) {
    return run_op<KEL_ScaleSS>(job, header, rows, xs, ys, xo, yo);
}

// Works in two passes: the first queues all 40 combinations of type and shape for one numpy run,
// the second repeats the same nested loops and compares the results by index.
TEST(ScaleSS, EverySampleTypeMatchesNumpySlicing) {
    const struct {
        const char* dtype;
        std::uint16_t bits;
        const KEL_DataType* type;
    } types[] = {
        {"u1", 8, KEL_DataType::u_integer_id},  {"u2", 16, KEL_DataType::u_integer_id},
        {"u4", 32, KEL_DataType::u_integer_id}, {"i1", 8, KEL_DataType::s_integer_id},
        {"i2", 16, KEL_DataType::s_integer_id}, {"i4", 32, KEL_DataType::s_integer_id},
        {"f4", 32, KEL_DataType::floating_id},  {"f8", 64, KEL_DataType::floating_id},
    };
    // The shapes cover one channel and several, unequal steps, a plain crop with both steps 1, and
    // steps larger than the image: 5x7 from offset 4,6 with steps 7,9 keeps only the last pixel.
    const struct {
        std::uint64_t width, height;
        std::uint16_t channels;
        unsigned long xs, ys, xo, yo;
    } shapes[] = {
        {8, 9, 1, 3, 3, 1, 1},  {7, 5, 3, 3, 2, 1, 0}, {33, 17, 4, 4, 4, 2, 2},
        {10, 6, 5, 1, 1, 3, 0}, {5, 7, 2, 7, 9, 4, 6},
    };
    std::vector<Bytes> inputs;
    NumpyJobs numpy;
    for (const auto& t : types) {
        for (const auto& s : shapes) {
            // Random bytes are valid samples of every type but floats, whose NaNs numpy
            // copies bit for bit all the same.
            inputs.push_back(
                random_bytes(s.width * s.height * s.channels * t.bits / 8, t.bits + s.xs));
            // The command carries the sample type, then width, height and channels, then steps and
            // offsets; the slicing side has to read the fields in this order.
            numpy.add("subsample " + std::string(t.dtype) + " " + std::to_string(s.width) + " " +
                          std::to_string(s.height) + " " + std::to_string(s.channels) + " " +
                          std::to_string(s.xs) + " " + std::to_string(s.ys) + " " +
                          std::to_string(s.xo) + " " + std::to_string(s.yo),
                      inputs.back());
        }
    }
    numpy.run();
    // Pairs each case with its input and its numpy output, so both loops must visit types and
    // shapes in the order used for queueing.
    std::size_t i = 0;
    for (const auto& t : types) {
        for (const auto& s : shapes) {
            SCOPED_TRACE(::testing::Message()
                         << t.dtype << " " << s.width << "x" << s.height << "x" << s.channels
                         << " step " << s.xs << "," << s.ys << " offset " << s.xo << "," << s.yo);
            Job job;
            KEL_Header header(job);
            describe(header, s.width, s.height, t.bits, s.channels, t.type);
            const codec_test::Result got =
                subsample(job, header, inputs[i], s.xs, s.ys, s.xo, s.yo);
            EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
            // The increment sits in the last use of i within a pass, after inputs[i] has been
            // read.
            EXPECT_EQ(got.bytes, numpy.output(i++));
        }
    }
}

// Checks the header the operation reports, without reading any rows: the size is (size - offset -
// 1) / step + 1, rounded down in the division. Width 8 with step 3 and offset 1 keeps columns 1, 4
// and 7, while width 7 keeps only 1 and 4.
TEST(ScaleSS, SizesIdentityAndPalettes) {
    const struct {
        std::uint64_t width, height;
        unsigned long xs, ys, xo, yo;
        std::uint64_t out_width, out_height;
    } cases[] = {
        {8, 9, 3, 3, 1, 1, 3, 3}, {7, 9, 3, 3, 1, 1, 2, 3}, {10, 4, 1, 1, 3, 0, 7, 4},
        {6, 6, 2, 2, 1, 1, 3, 3}, {5, 5, 5, 5, 4, 4, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        Job job;
        KEL_Header header(job);
        describe(header, c.width, c.height, 8, 1);
        add_palette(header, 2);
        const Bytes rows(c.width * c.height);
        KEL_Engine* src = KEL_ReadByteArray(job).engine(header, rows.data(), rows.size(), nullptr);
        KEL_Engine* sub = KEL_ScaleSS(job).engine(src, c.xs, c.ys, c.xo, c.yo);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->header()->width, c.out_width);
        EXPECT_EQ(sub->header()->height, c.out_height);
        // Sub-sampling copies palette indexes unchanged, so the output header must still carry an
        // equal palette.
        EXPECT_TRUE(sub->header()->palette() == header.palette());
    }
    Job job;
    KEL_Header header(job);
    describe(header, 4, 4, 8, 1);
    const Bytes rows(16);
    KEL_Engine* src = KEL_ReadByteArray(job).engine(header, rows.data(), rows.size(), nullptr);
    auto* op = KEL_ScaleSS::create(job);
    // Compares pointers: when nothing would be dropped, the very same engine must come back, with
    // no copying stage in between.
    EXPECT_EQ(op->engine(src, 1, 1, 0, 0), src);
    op->destroy();
}

TEST(ScaleSSEngine, RowsNotKeptAreSkippedAndSkipConsumesThroughTheKeptRow) {
    // Height 9, y step 3, y offset 1: rows 1, 4, 7 are kept and row 8 is never read.
    Job job;
    KEL_Header header(job);
    describe(header, 2, 9, 8, 1);
    Bytes rows;
    // Row y holds 10 * y and y, so column 1 of the output reads directly as the source row number,
    // and a wrong column would show up as 10 or 70.
    for (std::uint8_t y = 0; y < 9; ++y) {
        rows.insert(rows.end(), {static_cast<std::uint8_t>(10 * y), static_cast<std::uint8_t>(y)});
    }
    RowSource src(job, rows);
    testing::RecordingDstBuffer dst(job, 1);
    bool ok = false;
    // The last four arguments are x step 2, y step 3, x offset 1 and y offset 1; with width 2 that
    // leaves one column, so one byte per output row.
    auto* engine =
        initiated<KEL_ScaleSSEngine<unsigned char>>(job, header, src, dst, ok, 2ul, 3ul, 1ul, 1ul);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(engine->execute());  // row 1
    // Only row 0 was passed over; row 1 was fetched with get and does not count as a skip.
    EXPECT_EQ(src.skips, 1);
    EXPECT_TRUE(engine->skip());  // rows 2, 3 and 4, the one it would have kept
    EXPECT_EQ(src.skips, 4);
    EXPECT_TRUE(engine->execute());  // row 7
    // The three kept rows are used up, so both calls must fail without touching the source, which
    // the totals below confirm.
    EXPECT_FALSE(engine->execute());
    EXPECT_FALSE(engine->skip());
    EXPECT_EQ(dst.bytes, (Bytes{1, 7}));  // column 1 of rows 1 and 7
    EXPECT_EQ(src.gets, 2);
    // One skip before row 1, three for the skipped output row, and two (rows 5 and 6) before row
    // 7. With the two gets that makes 8 of the 9 rows, so row 8 stays untouched.
    EXPECT_EQ(src.skips, 6);
    engine->destroy();
}

TEST(ScaleSSEngine, RefusedInputs) {
    // The offset cases sit exactly on the limit: the image is 6 by 4, so 6 and 4 are the first
    // offsets outside it.
    const struct {
        const char* name;
        std::uint16_t bits;
        unsigned long xs, ys, xo, yo;
        const KEL_EncodeType* code;
        unsigned int status;
    } cases[] = {
        {"1-bit", 1, 2, 2, 0, 0, KEL_EncodeType::raw(), KEL_ERROR_NOT_SUPPORTED},
        {"12-bit", 12, 2, 2, 0, 0, KEL_EncodeType::raw(), KEL_ERROR_NOT_SUPPORTED},  // as double
        {"run-length", 8, 2, 2, 0, 0, KEL_EncodeType::qv_rle(), KEL_ERROR_NOT_SUPPORTED},
        {"x step 0", 8, 0, 2, 0, 0, KEL_EncodeType::raw(), KEL_ERROR_INVALID_PARAM},
        {"y step 0", 8, 2, 0, 0, 0, KEL_EncodeType::raw(), KEL_ERROR_INVALID_PARAM},
        {"x offset at the width", 8, 2, 2, 6, 0, KEL_EncodeType::raw(), KEL_ERROR_INVALID_PARAM},
        {"y offset at the height", 8, 2, 2, 0, 4, KEL_EncodeType::raw(), KEL_ERROR_INVALID_PARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        // An unsigned 12-bit header is invalid before any engine looks at it; with the
        // unknown data type it reaches the 64-bit instance.
        describe(header, 6, 4, c.bits, 1,
                 c.bits == 12 ? KEL_DataType::unknown_id : KEL_DataType::u_integer_id, c.code);
        // The row contents do not matter, because each case has to be refused before any row is
        // produced.
        const codec_test::Result got = subsample(job, header, Bytes(64), c.xs, c.ys, c.xo, c.yo);
        EXPECT_EQ(got.status, c.status);
        // The message shows where the refusal came from: the engine's initiation, not the source
        // check in KEL_ScaleSS::engine.
        EXPECT_EQ(got.message, "KEL_ScaleSSEngine::initiate()");
        EXPECT_TRUE(got.bytes.empty());
    }
    Job job;
    // A null source is caught earlier, by the operation itself, so the status carries the
    // operation's name instead of the engine's.
    EXPECT_EQ(KEL_ScaleSS(job).engine(nullptr, 2, 2, 0, 0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleSS::engine()");
}

}  // namespace
}  // namespace kel
