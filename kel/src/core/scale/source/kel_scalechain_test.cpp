// The two-axis front ends' chains under memory failures, skipped output rows, and the memory a
// cubic chain holds.

#include <gtest/gtest.h>

#include <functional>

#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalecc.h"
#include "kel/src/core/scale/public/kel_scaleheightccengine.h"
#include "kel/src/core/scale/public/kel_scaleheightiarengine_templ.h"
#include "kel/src/core/scale/public/kel_scaleheightliengine.h"
#include "kel/src/core/scale/public/kel_scaleheightnnengine.h"
#include "kel/src/core/scale/public/kel_scaleheightppeengine.h"
#include "kel/src/core/scale/public/kel_scaleheightpprengine.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/public/kel_scaleire.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "kel/src/core/scale/public/kel_scaleshrinkliengine.h"
#include "kel/src/core/scale/public/kel_scaleshrinknnengine.h"
#include "kel/src/core/scale/testing/kel_scalepeakmemory.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel {
namespace {

using namespace scale_test;
using FaultJob =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// Run-length lines of a 1-bit image: runs (s, e) little-endian, each line closed by an
// end-of-line pair.
Bytes rle_lines(std::uint32_t width, std::uint32_t height) {
    Bytes out;
    auto put = [&out](std::uint32_t v) {
        // Low byte first whatever the host's byte order: 36 becomes the bytes 36, 0, 0, 0.
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        // The bound keeps both ends of a run below width - 1. A width of 2 or less gives no run,
        // just the end-of-line pair.
        for (std::uint32_t x = y % 5; x + 2 < width; x += 4 + y % 3) {
            put(x);
            put(x + 1);
        }
        put(0xFFFFFFFFu);
        put(0xFFFFFFFFu);
    }
    return out;
}

// One chain and the image it is fed. The append function builds the chain behind a given source
// engine, on whichever manager the test supplies, and returns the engine to read from.
struct Case {
    const char* name;
    std::uint64_t w, h;
    std::uint16_t bits, channels;
    // The encoding is compared by address in input_of, so it has to be the pointer that the
    // KEL_EncodeType accessors return.
    const KEL_EncodeType* code;
    Append append;
};

const Case cases[] = {
    {"nearest, sub-sampling", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 20ul, 10ul); }},
    {"nearest, one pass", 40, 30, 16, 1, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 17ul, 13ul); }},
    {"nearest, two passes", 40, 30, 1, 1, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 17ul, 53ul); }},
    {"nearest, run-length", 40, 30, 1, 1, KEL_EncodeType::qv_rle(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 57ul, 13ul); }},
    {"replication", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIRE(m).engine(s, 2ul, 3ul); }},
    {"cubic, fixed", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 23ul, 17ul, true); }},
    {"cubic, double", 40, 30, 16, 1, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 61ul, 47ul); }},
    {"linear, one pass", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleLI(m).engine(s, 23ul, 17ul); }},
    {"linear, two passes", 40, 30, 16, 1, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleLI(m).engine(s, 61ul, 17ul); }},
    {"coverage, reduction", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScalePP(m).engine(s, 23ul, 17ul); }},
    {"coverage, enlargement", 40, 30, 16, 1, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScalePP(m).engine(s, 61ul, 47ul); }},
    {"area average", 40, 30, 8, 3, KEL_EncodeType::raw(),
     [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIAR(m).engine(s, 3ul, 2ul); }},
};

// Input that fits the header run_case describes. The two have to agree on the size, as the header
// is built from the same Case.
Bytes input_of(const Case& c) {
    if (c.code == KEL_EncodeType::qv_rle()) {
        return rle_lines(static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h));
    }
    // Raw rows are padded to whole bytes: 40 pixels of 1 bit take 5 bytes and 40 of three 8-bit
    // channels take 120, each times 30 rows.
    return random_bytes((c.w * c.bits * c.channels + 7) / 8 * c.h, 7);
}

// A template over the job, so that the same chain can run under the plain, the failing and the
// measuring memory manager.
template <class J>
codec_test::Result run_case(J& job, const Case& c, const Bytes& input) {
    KEL_Header header(job);
    describe(header, c.w, c.h, c.bits, c.channels, KEL_DataType::u_integer_id, c.code);
    return codec_test::run(job, header, input, c.append);
}

TEST(ScaleFrontEnds, MemoryFailuresKeepTheFirstErrorAndLeakNothing) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = input_of(c);
        Job clean;
        const codec_test::Result expected = run_case(clean, c, input);
        // Without a good reference result the comparisons below would mean nothing, so a failure
        // here ends the test.
        ASSERT_EQ(expected.status, KEL_SUCCESS) << expected.message;
        int failures = 0;
        testing::for_each_allocation_failure([&](unsigned long) {
            // A new job for each injected failure, so that neither an error nor a block of the
            // previous run carries over.
            FaultJob job;
            // Taken once the job exists, so blocks its own construction holds do not count as
            // leaks.
            const long before = job.memory_manager().live_blocks();
            const codec_test::Result r = run_case(job, c, input);
            // A run may still succeed, but then its output has to be complete and identical to the
            // clean run's.
            if (r.status == KEL_SUCCESS) {
                EXPECT_EQ(r.bytes, expected.bytes);
            } else {
                // An allocation failure has to surface as out of memory; a later error raised
                // while the chain gives up must not replace it.
                EXPECT_EQ(r.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << r.message;
                ++failures;
            }
            // Blocks still owned by the job are released here, so the count has to come after it.
            job.clear();
            EXPECT_EQ(job.memory_manager().live_blocks(), before);
        });
        // Proves that at least one failure reached the chain; without it a case in which none did
        // would pass.
        EXPECT_GT(failures, 0);
    }
}

TEST(ScaleFrontEnds, ChainMemoryDoesNotGrowWithThePage) {
    using PeakJob = KEL_ManagerImpl<PeakMemory, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
    // The expected output size is stated apart from the chain: 4960 x 0.7 = 3472, 4960 x 1.5 =
    // 7440 and 4960 / 2 = 2480 columns.
    const struct {
        const char* name;
        Append append;
        std::uint64_t width;
        double height_ratio;
        bool whole_rows = false;  // the output height truncated, not rounded
    } chains[] = {
        {"cubic",
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 0.7, 0.7, true, -1.0); },
         3472, 0.7},
        {"linear",
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleLI(m).engine(s, 0.7, 0.7); }, 3472,
         0.7},
        {"linear, enlargement",
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleLI(m).engine(s, 1.5, 1.5); }, 7440,
         1.5},
        {"coverage",
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScalePP(m).engine(s, 0.7, 0.7); }, 3472,
         0.7},
        {"area average",
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIAR(m).engine(s, 2ul, 3ul); }, 2480,
         1.0 / 3, true},
    };
    for (const auto& chain : chains) {
        SCOPED_TRACE(chain.name);
        // A 600-dpi A4 page against a tenth of its height.
        auto peak = [&](std::uint64_t height) {
            // The width stays at 4960 and the height alone varies, as buffers may grow with the
            // row length but not with the number of rows.
            const Case c{"600 dpi", 4960, height, 8, 1, KEL_EncodeType::raw(), chain.append};
            PeakJob job;
            // A flat page needs no reference image: interpolating or averaging equal samples gives
            // the same value, so the output has to be 0x80 throughout.
            const codec_test::Result r = run_case(job, c, Bytes(4960 * height, 0x80));
            EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
            const double scaled = static_cast<double>(height) * chain.height_ratio;
            // For 701 rows, 0.7 gives 490.7 and rounds to 491, and 1.5 gives 1051.5 and rounds to
            // 1052. The area average gives 233.67 and drops its incomplete last block, leaving
            // 233.
            const auto rows = static_cast<std::size_t>(chain.whole_rows ? scaled : scaled + 0.5);
            EXPECT_EQ(r.bytes, Bytes(chain.width * rows, 0x80));
            return job.memory_manager().peak();
        };
        // The peaks have to be equal to the byte. Even a table with one entry for each source row
        // would show, as the full page has 6315 rows more.
        const unsigned long full = peak(7016);
        EXPECT_EQ(full, peak(701));
        // The windows, the tables and accumulator rows, a few blocks: well under a tenth of the
        // 35 MB page.
        EXPECT_LT(full, 400000ul);
    }
}

// The rows an engine E gives for rows (width 3, one 8-bit channel) when every output row
// marked in skipped is skipped instead of produced.
template <class E, class... Args>
Bytes rows_with_skips(const Bytes& rows, std::uint64_t height, std::vector<bool> skipped,
                      Args... args) {
    // The engine is driven directly, without a front end, because skip() has to be called on it
    // row by row.
    Job job;
    KEL_Header header(job);
    describe(header, 3, height, 8, 1);
    RowSource src(job, rows);
    testing::RecordingDstBuffer dst(job, 1);
    bool ok = false;
    E* engine = initiated<E>(job, header, src, dst, ok, args...);
    EXPECT_TRUE(ok);
    // Each flag consumes one output row, whether skipped or produced, so the vector needs exactly
    // as many entries as the engine has output rows.
    for (bool skip : skipped) {
        EXPECT_TRUE(skip ? engine->skip() : engine->execute());
    }
    // After the last row the engine has to refuse another. This also shows that skipped rows were
    // counted.
    EXPECT_FALSE(engine->execute());
    // The engine goes before the source, the destination and the job it was set up with, which
    // leave scope at the return.
    engine->destroy();
    return dst.bytes;
}

TEST(ScaleHeightEngines, SkippedRowsLeaveTheOthersUnchanged) {
    Bytes rows(3 * 11);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Sample x of row y is 21y + 7x, at most 224, so nothing wraps and the 33 samples all
        // differ: a result computed from the wrong row shows.
        rows[i] = static_cast<std::uint8_t>(i * 7);
    }
    using CC = KEL_ScaleHeightCCEngine<unsigned char, Fixed>;
    using LI = KEL_ScaleHeightLIEngine<unsigned char, Fixed>;
    using PPE = KEL_ScaleHeightPPEEngine<unsigned char, double>;
    using PPR = KEL_ScaleHeightPPREngine<unsigned char, Fixed>;
    using IAR = KEL_ScaleHeightIAREngine<unsigned char, unsigned long>;
    using ShrinkLI = KEL_ScaleShrinkLIEngine<unsigned char, Fixed>;
    // The field to has to match the row count the engine in produce gives, as it sets the number
    // of skip flags.
    const struct {
        const char* name;
        unsigned long to;
        std::function<Bytes(std::vector<bool>)> produce;
    } cases[] = {
        {"nearest, reduction", 4,
         [&](auto s) { return rows_with_skips<KEL_ScaleHeightNNEngine>(rows, 11, s, 4ul); }},
        {"nearest, enlargement", 25,
         [&](auto s) { return rows_with_skips<KEL_ScaleHeightNNEngine>(rows, 11, s, 25ul); }},
        {"cubic, reduction", 4,
         [&](auto s) { return rows_with_skips<CC>(rows, 11, s, 4ul, -1.0, (unsigned short)0); }},
        {"cubic, enlargement", 25,
         [&](auto s) { return rows_with_skips<CC>(rows, 11, s, 25ul, -1.0, (unsigned short)0); }},
        {"one-pass reduction", 4,
         [&](auto s) {
             return rows_with_skips<KEL_ScaleShrinkNNEngine<unsigned char>>(rows, 11, s, 2ul, 4ul);
         }},
        {"linear, reduction", 4, [&](auto s) { return rows_with_skips<LI>(rows, 11, s, 4ul); }},
        {"linear, enlargement", 25, [&](auto s) { return rows_with_skips<LI>(rows, 11, s, 25ul); }},
        {"bilinear reduction", 4,
         [&](auto s) { return rows_with_skips<ShrinkLI>(rows, 11, s, 2ul, 4ul); }},
        {"coverage, reduction", 4, [&](auto s) { return rows_with_skips<PPR>(rows, 11, s, 4ul); }},
        {"coverage, enlargement", 25,
         [&](auto s) { return rows_with_skips<PPE>(rows, 11, s, 25ul); }},
        {"area average", 3, [&](auto s) { return rows_with_skips<IAR>(rows, 11, s, 3ul); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference run, with no row skipped.
        const Bytes all = c.produce(std::vector<bool>(c.to, false));
        // The row length is derived because it differs: the engines given 2ul and 4ul also reduce
        // the width from 3 to 2, while the height engines keep 3 bytes a row.
        const std::size_t row = all.size() / c.to;
        ASSERT_EQ(all.size(), row * c.to);
        // Every other row skipped, starting with the first and with the second.
        for (std::size_t first : {0, 1}) {
            // With 4 rows, first = 0 skips rows 0 and 2 and keeps 1 and 3; first = 1 does the
            // reverse. Together the two runs check each row once as produced after or before a
            // skipped one.
            std::vector<bool> skipped(c.to);
            Bytes expected;
            for (std::size_t j = 0; j < c.to; ++j) {
                skipped[j] = j % 2 == first;
                // A skipped row writes nothing, so the expected bytes are the kept rows of the
                // reference, joined in order.
                if (!skipped[j]) {
                    expected.insert(expected.end(), all.begin() + j * row,
                                    all.begin() + (j + 1) * row);
                }
            }
            // Holds only if skip() leaves whatever an engine carries from one row to the next,
            // such as its source position or a partly used row, as execute() would have left it.
            EXPECT_EQ(c.produce(skipped), expected) << "skipping from row " << first;
        }
    }
}

}  // namespace
}  // namespace kel
