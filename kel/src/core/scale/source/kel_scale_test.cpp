// The scaling base: sizes from ratios, the arithmetic choice, and the height-engine bases.

#include "kel/src/core/scale/public/kel_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/public/kel_qvrlebufferbase.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalecc.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/testing/kel_scalefakes.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

TEST(ScaleRatioToSize, SizesAndRefusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, infinity, zero and negative ratios fail the ratio test itself, while 1e300 is finite
    // and fails only on size. The last row gives 2^40 x 2^24 = 2^64 exactly, the first value that
    // does not fit; the added half is lost in a double that large.
    const struct {
        std::uint64_t width, height;
        double rx, ry;
        bool ok;
        unsigned long w, h;
    } cases[] = {
        {3, 3, 0.5, 0.5, true, 2, 2},     // 1.5 + 0.5000000000001 truncates to 2
        {4, 4, 0.1, 0.1, true, 1, 1},     // 0.9 rounds to 1, never 0
        {4, 10, 0.01, 2.5, true, 1, 25},  // 0.04 raised to 1
        {5, 2, 0.3, 1.0, true, 2, 2},     // 1.5 + tiny goes up
        {3, 3, 0.0, 1.0, false, 0, 0},
        {3, 3, 1.0, -2.0, false, 0, 0},
        {3, 3, nan, 1.0, false, 0, 0},
        {3, 3, 1.0, nan, false, 0, 0},
        {3, 3, inf, 1.0, false, 0, 0},
        {3, 3, 1e300, 1.0, false, 0, 0},  // beyond 64 bits
        {1ull << 40, 3, 1ull << 24, 1.0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " at " << c.rx << "," << c.ry);
        // A job per case keeps an earlier refusal from showing up in the status checked below.
        Job job;
        KEL_Header header(job);
        describe(header, c.width, c.height, 8, 1);
        RecordingScale scale(job);
        unsigned long w = 0;
        unsigned long h = 0;
        EXPECT_EQ(scale.ratio_to_size(header, c.rx, c.ry, w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
        } else {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
            EXPECT_STREQ(job.status().message(), "KEL_Scale::ratio_to_size()");
        }
    }
}

// A pass-through engine over a header, enough for the operations to look at.
struct Source {
    // Declared first because the header is built from it, and since members are destroyed in
    // reverse order the job outlives header and bytes.
    Job job;
    KEL_Header header{job};
    Bytes bytes;
    KEL_Engine* engine = nullptr;

    Source(std::uint16_t bits, std::uint64_t width = 4, std::uint64_t height = 6) {
        describe(header, width, height, bits, 1);
        // Rows are rounded up to whole bytes: 4 pixels of 1 bit take (4 + 7) / 8 = 1 byte, so 6
        // rows take 6. The buffer gets its full size before its address is handed to the reader.
        bytes.resize((width * bits + 7) / 8 * height);
        engine = KEL_ReadByteArray(job).engine(header, bytes.data(), bytes.size(), nullptr);
    }
};

TEST(ScaleUsingFixedReal, FixedPointBelowNineBits) {
    // 8 and 16 bits are the nearest cases on either side of the choice: the first selects fixed
    // point, the second does not.
    const struct {
        std::uint16_t bits;
        bool fixed;
    } cases[] = {{1, true}, {8, true}, {16, false}, {32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Source src(c.bits);
        RecordingScale scale(src.job);
        // The recorder returns the source engine itself, so equality shows that the call reached
        // it.
        EXPECT_EQ(scale.engine(src.engine, 7ul, 9ul), src.engine);
        EXPECT_EQ(scale.fixed, c.fixed);
        EXPECT_EQ(scale.width, 7u);
        EXPECT_EQ(scale.height, 9u);
    }
}

TEST(ScaleUsingFixedReal, RatioFormsAndMissingSources) {
    Source src(8);
    RecordingScale scale(src.job);
    // The 4 x 6 source becomes 4 x 0.5 = 2 by 6 x 1.5 = 9. An explicit false overrides the choice
    // that 8 bits would otherwise bring, as the next call shows by ending with fixed set.
    EXPECT_EQ(scale.engine(src.engine, 0.5, 1.5, false), src.engine);
    EXPECT_EQ(scale.width, 2u);
    EXPECT_EQ(scale.height, 9u);
    EXPECT_FALSE(scale.fixed);
    EXPECT_EQ(scale.engine(src.engine, 2.0, 0.5), src.engine);  // KEL_Scale's ratio form
    EXPECT_EQ(scale.width, 8u);
    EXPECT_EQ(scale.height, 3u);
    EXPECT_TRUE(scale.fixed);
    EXPECT_EQ(scale.calls, 2);

    // The size form reports its name with parentheses and the ratio forms without, so matching the
    // whole text tells which overload refused the null source.
    const struct {
        const char* text;
        KEL_Engine* (*call)(RecordingScale&);
    } refusals[] = {
        {"KEL_ScaleUsingFixedReal::engine()",
         [](RecordingScale& s) { return s.engine(nullptr, 1ul, 1ul); }},
        {"KEL_ScaleUsingFixedReal::engine",
         [](RecordingScale& s) { return s.engine(nullptr, 1.0, 1.0, true); }},
        {"KEL_Scale::engine",
         [](RecordingScale& s) { return static_cast<KEL_Scale&>(s).engine(nullptr, 1.0, 1.0); }},
    };
    for (const auto& r : refusals) {
        Job job;
        RecordingScale fresh(job);
        EXPECT_EQ(r.call(fresh), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), r.text);
        EXPECT_EQ(fresh.calls, 0);
    }
    // With a real source the null check passes, and the refusal comes from the ratio instead,
    // under a different name.
    Source zero(8);
    RecordingScale refused(zero.job);
    EXPECT_EQ(refused.engine(zero.engine, 0.0, 1.0, true), nullptr);
    EXPECT_STREQ(zero.job.status().message(), "KEL_Scale::ratio_to_size()");
}

// Widths only a caller or a header asks for: each scaler refuses before it sizes a table, in
// the memory a fresh small process would have.
TEST(ScaleTables, WidthsPastTheCapAreRefusedInSmallMemory) {
    // 2^32 + 4 would turn into an ordinary width of 4 if cut to 32 bits, and the last row tests
    // the limit at its exact edge.
    const struct {
        const char* what;
        KEL_Engine* (*scale)(KEL_Manager&, KEL_Engine*);
    } cases[] = {
        {"linear to 2^31",
         [](KEL_Manager& m, KEL_Engine* e) { return KEL_ScaleLI(m).engine(e, 1UL << 31, 6UL); }},
        {"linear to 2^32 + 4",
         [](KEL_Manager& m, KEL_Engine* e) {
             return KEL_ScaleLI(m).engine(e, (1UL << 32) + 4, 6UL);
         }},
        {"nearest to 2^31 + 1",
         [](KEL_Manager& m, KEL_Engine* e) {
             return KEL_ScaleNN(m).engine(e, (1UL << 31) + 1, 6UL);
         }},
        {"pixel mixing to 2^31",
         [](KEL_Manager& m, KEL_Engine* e) { return KEL_ScalePP(m).engine(e, 1UL << 31, 3UL); }},
        {"cubic to 2^31",
         [](KEL_Manager& m, KEL_Engine* e) { return KEL_ScaleCC(m).engine(e, 1UL << 31, 6UL); }},
        {"one past the cap",
         [](KEL_Manager& m, KEL_Engine* e) {
             return KEL_ScaleNN(m).engine(e, kel_scale_max_table + 1, 6UL);
         }},
    };
    for (const auto& c : cases) {
        // Even at one byte an entry, a table for 2^31 pixels needs 2 GiB, twice the ceiling. The
        // status is checked along with the null result, so a null engine with some other error
        // does not count as the expected refusal.
        const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
            Source src(8);
            return c.scale(src.job, src.engine) == nullptr &&
                   src.job.status().ext_code() == KEL_ERROR_NOT_SUPPORTED;
        });
        EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed) << c.what;
    }
}

// Initiates probe over a reader and a recording destination; returns its result.
template <class Probe>
bool initiate(Probe& probe, const KEL_Header& header, unsigned long height,
              testing::RecordingDstBuffer& dst, RowSource& src) {
    return probe.initiate(&header, &src, &dst, height);
}

TEST(ScaleHeightEngine, BaseSetsHeightRatioAndBlocks) {
    Job job;
    KEL_Header header(job);
    describe(header, 5, 6, 16, 3);
    RowSource src(job, Bytes(30 * 6));
    testing::RecordingDstBuffer dst(job, 1);
    auto* probe = kel_construct<HeightProbe>(job);
    ASSERT_TRUE(initiate(*probe, header, 4, dst, src));
    // The header kept by the engine describes the output, so its height is 4 while the width stays
    // 5. Reducing 6 rows to 4 gives the ratio 1.5, and 5 pixels of three 16-bit channels make 5 x
    // 3 x 2 = 30 bytes a row.
    EXPECT_EQ(probe->header()->height, 4u);
    EXPECT_EQ(probe->header()->width, 5u);
    EXPECT_DOUBLE_EQ(probe->probe_ratio(), 1.5);
    EXPECT_EQ(probe->probe_row_bytes(), 30u);
    EXPECT_EQ(src.block_bytes(), 30u);
    EXPECT_EQ(dst.block_bytes(), 30u);
    probe->destroy();

    // Height 0 has no usable ratio, as 6 / 0 is undefined, and must be refused with a status.
    auto* zero = kel_construct<HeightProbe>(job);
    EXPECT_FALSE(initiate(*zero, header, 0, dst, src));
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleHeightEngine::initiate()");
    zero->destroy();
}

TEST(ScaleHeightQVRLEEngine, AcceptsOnlySingleChannelRunLengthLines) {
    // Each refused row differs from the accepted one in a single property, so the status can be
    // put down to it.
    const struct {
        const char* name;
        std::uint16_t channels;
        const KEL_EncodeType* code;
        unsigned long height;
        unsigned int status;
    } cases[] = {
        {"qv_rle", 1, KEL_EncodeType::qv_rle(), 3, KEL_SUCCESS},
        {"raw 1-bit", 1, KEL_EncodeType::raw(), 3, KEL_ERROR_NOT_SUPPORTED},
        {"two channels", 2, KEL_EncodeType::qv_rle(), 3, KEL_ERROR_NOT_SUPPORTED},
        {"height 0", 1, KEL_EncodeType::qv_rle(), 0, KEL_ERROR_INVALID_PARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, 10, 6, 1, c.channels, KEL_DataType::u_integer_id, c.code);
        // The source can be empty because the test stops after initiate() and asks for no row.
        RowSource src(job, Bytes());
        testing::RecordingDstBuffer dst(job, 1);
        auto* probe = kel_construct<QVRLEHeightProbe>(job);
        EXPECT_EQ(initiate(*probe, header, c.height, dst, src), c.status == KEL_SUCCESS);
        EXPECT_EQ(job.status().ext_code(), c.status);
        if (c.status == KEL_SUCCESS) {
            EXPECT_EQ(probe->header()->height, 3u);
            EXPECT_DOUBLE_EQ(probe->probe_ratio(), 2.0);
            // The output block is sized from the width of 10, which vertical scaling leaves alone;
            // 6 rows to 3 give the ratio 2.
            EXPECT_EQ(dst.block_bytes(), KEL_QVRLEBufferBase::need_bytes(10));
            EXPECT_TRUE(probe->has_lines());
        } else {
            EXPECT_STREQ(job.status().message(), "KEL_ScaleHeightQVRLEEngine::initiate()");
            // The file name shows that the run-length engine made the report itself, not a base it
            // calls.
            EXPECT_STREQ(job.status().file_name(), "kel_scaleheightqvrleengine.cpp");
        }
        probe->destroy();
    }
}

}  // namespace
}  // namespace kel
