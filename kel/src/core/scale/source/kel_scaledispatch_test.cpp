// Which engine the two-axis front ends append, and what they and their engines refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalecc.h"
#include "kel/src/core/scale/public/kel_scaleheightcc.h"
#include "kel/src/core/scale/public/kel_scaleheightccengine.h"
#include "kel/src/core/scale/public/kel_scaleheightire.h"
#include "kel/src/core/scale/public/kel_scaleheightireengine.h"
#include "kel/src/core/scale/public/kel_scaleheightnn.h"
#include "kel/src/core/scale/public/kel_scaleheightnnengine.h"
#include "kel/src/core/scale/public/kel_scaleheightnnqvrle.h"
#include "kel/src/core/scale/public/kel_scaleheightnnqvrleengine.h"
#include "kel/src/core/scale/public/kel_scaleire.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/core/scale/public/kel_scalennqvrle.h"
#include "kel/src/core/scale/public/kel_scaleshrinknn.h"
#include "kel/src/core/scale/public/kel_scaleshrinknnengine.h"
#include "kel/src/core/scale/public/kel_scalessengine.h"
#include "kel/src/core/scale/public/kel_scalewidthccengine.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"
#include "kel/src/core/scale/public/kel_scalewidthnnqvrle.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;
using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;
using Fixed8 = KEL_ScaleHeightCCEngine<unsigned char, Fixed>;

// Size, depth and encoding for a case's source header; a case that gives only w and h gets raw
// 8-bit samples.
struct Shape {
    std::uint64_t w, h;
    std::uint16_t bits = 8;
    const KEL_EncodeType* code = KEL_EncodeType::raw();
};

// True when e is an E or derived from it. A null engine gives false, so a front end that refuses
// fails the expectation instead of crashing the test.
template <class E>
bool is(const KEL_Engine* e) {
    return dynamic_cast<const E*>(e) != nullptr;
}

// A front end returns the engine at the end of its chain, and that engine alone is examined, along
// with the job's status. The order of two passes is therefore read from the type of the last one:
// a cubic job ending in a width engine ran its height pass first.
TEST(ScaleFrontEnds, ChooseTheirEngines) {
    // Shared by all cases and large enough for the biggest raw one, 100 x 100 at 8 bits; 20 x 20
    // at 16 bits needs only 800 bytes.
    const Bytes pixels(100 * 100);
    const struct {
        const char* name;
        Shape shape;
        Append append;
        // Receives the source as well, so that a case can demand that nothing was appended: when
        // the size does not change, the front end must hand back the very pointer it was given.
        std::function<bool(const KEL_Engine* last, const KEL_Engine* source)> expect;
    } cases[] = {
        {"equal sizes, nearest neighbour",
         {5, 4},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 5ul, 4ul); },
         [](auto* last, auto* src) { return last == src; }},
        {"equal sizes, cubic",
         {5, 4},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 5ul, 4ul, true); },
         [](auto* last, auto* src) { return last == src; }},
        {"factors 1, replication",
         {5, 4},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIRE(m).engine(s, 1ul, 1ul); },
         [](auto* last, auto* src) { return last == src; }},
        {"equal sizes, run-length",
         {5, 4, 1, KEL_EncodeType::qv_rle()},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 5ul, 4ul); },
         [](auto* last, auto* src) { return last == src; }},
        // The pass that runs last is the one whose engine ends the chain.
        {"cubic, height shrinking: height pass first",
         {20, 20},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 30ul, 7ul, true); },
         [](auto* last, auto*) { return is<KEL_ScaleWidthCCEngine<unsigned char, Fixed>>(last); }},
        {"cubic, height growing: width pass first",
         {20, 20},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 7ul, 30ul, true); },
         [](auto* last, auto*) { return is<Fixed8>(last); }},
        {"cubic size form on 16 bits is double",
         {20, 20, 16},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 20ul, 30ul); },
         [](auto* last, auto*) {
             // The width stays at 20, so the pass that grows 20 rows to 30 ends the chain. The
             // 8-bit cases above pass true and expect Fixed; this call leaves that argument out
             // and must compute in double.
             return is<KEL_ScaleHeightCCEngine<unsigned short, double>>(last);
         }},
        {"nearest, height shrinking, width growing: height pass first",
         {20, 20},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 30ul, 7ul); },
         [](auto* last, auto*) { return !is<KEL_ScaleHeightNNEngine>(last); }},
        {"nearest, width shrinking, height growing: width pass first",
         {20, 20},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 7ul, 30ul); },
         [](auto* last, auto*) { return is<KEL_ScaleHeightNNEngine>(last); }},
        {"one-row source to cubic: replicated",
         {1, 1},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 1ul, 3ul, true); },
         [](auto* last, auto*) { return is<KEL_ScaleHeightIREEngine>(last); }},
        {"one-column source to cubic: replicated",
         {1, 1},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 3ul, 1ul, true); },
         [](auto* last, auto*) { return is<KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>>(last); }},
        {"2 to 4 rows: replication",
         {5, 2},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 5ul, 4ul); },
         [](auto* last, auto*) { return is<KEL_ScaleHeightIREEngine>(last); }},
        {"100 x 100 to 50 x 25, 8 bits: sub-sampling",
         {100, 100},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 50ul, 25ul); },
         [](auto* last, auto*) { return is<KEL_ScaleSSEngine<unsigned char>>(last); }},
        {"100 x 100 to 50 x 25, 1 bit: one-pass reduction",
         {100, 100, 1},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 50ul, 25ul); },
         [](auto* last, auto*) { return is<KEL_ScaleShrinkNNEngine<unsigned char>>(last); }},
        {"97 x 89 to 60 x 40: one-pass reduction",
         {97, 89},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 60ul, 40ul); },
         [](auto* last, auto*) { return is<KEL_ScaleShrinkNNEngine<unsigned char>>(last); }},
        {"run-length, shrinking: height pass first",
         {40, 40, 1, KEL_EncodeType::qv_rle()},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 50ul, 20ul); },
         [](auto* last, auto*) { return is<KEL_ScaleWidthNNQVRLEEngine>(last); }},
        {"run-length, growing: width pass first",
         {40, 40, 1, KEL_EncodeType::qv_rle()},
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 20ul, 80ul); },
         [](auto* last, auto*) { return is<KEL_ScaleHeightNNQVRLEEngine>(last); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job for each case keeps a status recorded by one from showing up in the next.
        Job job;
        KEL_Header header(job);
        // One channel and unsigned integers throughout, so only size, depth and encoding steer the
        // choice of engine here.
        describe(header, c.shape.w, c.shape.h, c.shape.bits, 1, KEL_DataType::u_integer_id,
                 c.shape.code);
        KEL_Engine* src =
            KEL_ReadByteArray(job).engine(header, pixels.data(), pixels.size(), nullptr);
        // A failed ASSERT leaves the whole test, skipping the remaining cases; the EXPECT lines
        // below only mark their case and go on.
        ASSERT_NE(src, nullptr);
        KEL_Engine* last = c.append(job, src);
        // Checked apart from the engine type, since a chain could end in the expected engine and
        // still have recorded an error on the way.
        EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
        EXPECT_TRUE(c.expect(last, src));
    }
}

// Runs real pixels through the sub-sampling path, where the table above only looks at which engine
// is chosen.
TEST(ScaleNN, WholeRatioSubSamplingTakesTheCentrePixels) {
    // Steps 2 and 4, offsets 1 and 2: output (i, j) is input (1 + 2i, 2 + 4j).
    Bytes input(100 * 100);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Column x contributes 2x, at most 198, and row y adds y mod 4, at most 3, so the largest
        // value is 201 and nothing wraps in a byte. A sample taken one column off differs by 2,
        // and one taken a row off differs by 1 or 3.
        input[i] = static_cast<std::uint8_t>((i % 100) * 2 + (i / 100) % 4);
    }
    Job job;
    KEL_Header header(job);
    describe(header, 100, 100, 8, 1);
    const auto got = run_op<KEL_ScaleNN>(job, header, input, 50ul, 25ul);
    // Has to hold before the loops, which index got.bytes up to 50 x 25 - 1.
    ASSERT_EQ(got.bytes.size(), 50u * 25u);
    for (std::size_t j = 0; j < 25; ++j) {
        for (std::size_t i = 0; i < 50; ++i) {
            // For i = 3 and j = 2 the source is column 7 of row 10, index 1007, whose value is 14
            // + 2 = 16. The last output, i = 49 and j = 24, takes column 99 of row 98, still
            // inside the input.
            ASSERT_EQ(got.bytes[j * 50 + i], input[(2 + 4 * j) * 100 + 1 + 2 * i]) << i << "," << j;
        }
    }
}

// A refusal must return null and record the code, the method that refused and its file. The table
// thus also pins down which layer does the checking: replication leaves a null source to its width
// pass, which reports it, while the zero sizes are caught in the engines' initiate() and not in
// the front ends. Moving a check to another layer changes the expected text and file.
TEST(ScaleFrontEnds, Refusals) {
    // NaN is false in any ordered comparison, so a test such as ratio <= 0 would not catch it; the
    // last case needs it refused all the same.
    const double nan = std::nan("");
    const struct {
        const char* name;
        Shape shape;
        // Set by each case because two of the refusals depend on the data type being unknown, with
        // size and depth otherwise ordinary.
        const KEL_DataType* type;
        // The null-source cases ignore the engine they are handed and pass nullptr themselves,
        // which lets one loop serve the whole table.
        Append append;
        unsigned int code;
        const char* text;
        const char* file;
    } cases[] = {
        {"null source, nearest",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) { return KEL_ScaleNN(m).engine(nullptr, 2ul, 2ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleNN::engine()",
         "kel_scalenn.cpp"},
        {"null source, cubic",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) { return KEL_ScaleCC(m).engine(nullptr, 2ul, 2ul, true); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleCC::engine()",
         "kel_scalecc.cpp"},
        {"null source, cubic ratio form with arithmetic",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) {
             // This overload records its name without parentheses, unlike the size form's
             // "KEL_ScaleCC::engine()". The comparison is exact, so the text here and the site in
             // the front end have to change together.
             return KEL_ScaleCC(m).engine(nullptr, 0.5, 0.5, true, -1.0);
         },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleCC::engine",
         "kel_scalecc.cpp"},
        {"null source, replication",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) { return KEL_ScaleIRE(m).engine(nullptr, 2ul, 2ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleWidthIRE::engine()",
         "kel_scalewidthire.cpp"},
        {"null source, run-length",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) { return KEL_ScaleNNQVRLE(m).engine(nullptr, 2ul, 2ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleNNQVRLE::engine()",
         "kel_scalennqvrle.cpp"},
        {"null source, one-pass reduction",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine*) { return KEL_ScaleShrinkNN(m).engine(nullptr, 2ul, 2ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleShrinkNN::engine()",
         "kel_scaleshrinknn.cpp"},
        {"cubic height 0",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleCC(m).engine(s, 4ul, 0ul, true); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleHeightEngine::initiate()",
         "kel_scaleheightengine.cpp"},
        {"nearest height 0: replication by 0",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 5ul, 0ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleHeightIREEngine::initiate()",
         "kel_scaleheightireengine.cpp"},
        {"nearest to 0 x 0: one-pass reduction",
         {4, 4},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleNN(m).engine(s, 0ul, 0ul); },
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleShrinkNNEngine::initiate()",
         "kel_scaleshrinknnengine.cpp"},
        {"cubic height pass on 32 bits",
         {4, 4, 32},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine* s) {
             // The depth is turned down by the front end itself, so the recorded method is
             // engine() and not an initiate().
             return KEL_ScaleHeightCC(m).engine(s, 2ul, true, -1.0);
         },
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleHeightCC::engine()",
         "kel_scaleheightcc.cpp"},
        {"nearest height pass on unknown data",
         {4, 4},
         KEL_DataType::unknown_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleHeightNN(m).engine(s, 3ul); },
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleHeightNNEngine::initiate()",
         "kel_scaleheightnnengine.cpp"},
        // Signed 1-bit data never gets this far: the header check refuses it.
        {"one-pass reduction of unknown data",
         {8, 8},
         KEL_DataType::unknown_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleShrinkNN(m).engine(s, 3ul, 3ul); },
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleShrinkNN::engine()",
         "kel_scaleshrinknn.cpp"},
        {"raw 1-bit rows to the run-length height pass",
         {8, 8, 1},
         KEL_DataType::u_integer_id,
         [](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleHeightNNQVRLE(m).engine(s, 3ul); },
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleHeightQVRLEEngine::initiate()",
         "kel_scaleheightqvrleengine.cpp"},
        {"NaN ratio",
         {4, 4},
         KEL_DataType::u_integer_id,
         [nan](KEL_Manager& m, KEL_Engine* s) {
             // The height ratio of 0.5 is an ordinary one, which leaves the NaN width as the only
             // cause for refusal.
             return KEL_ScaleCC(m).engine(s, nan, 0.5, true, -1.0);
         },
         KEL_ERROR_INVALID_PARAM,
         "KEL_Scale::ratio_to_size()",
         "kel_scale.cpp"},
    };
    // Exactly the most a case describes: 4 x 4 at 32 bits and 8 x 8 at 8 bits both take 64 bytes.
    const Bytes pixels(64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, c.shape.w, c.shape.h, c.shape.bits, 1, c.type, c.shape.code);
        KEL_Engine* src =
            KEL_ReadByteArray(job).engine(header, pixels.data(), pixels.size(), nullptr);
        // The source itself must be accepted; otherwise the status checked below could come from
        // the reader and not from the scaling code.
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(c.append(job, src), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        // Compares the characters, not the pointers, so the recorded file must be the bare name
        // without a directory.
        EXPECT_STREQ(job.status().message(), c.text);
        EXPECT_STREQ(job.status().file_name(), c.file);
    }
}

// Initiates the engine directly, without a front end, to reach its own size checks. In the first
// case 2^63 x 3 rows wraps to 2^63, a height that looks plausible. In the second the height of
// 2^32 fits, but 2^32 row bytes x 2^32 wraps to 0. The third has small sizes and is refused for
// its format alone.
TEST(ScaleHeightIREEngine, RefusesABlockOrHeightBeyond64Bits) {
    const struct {
        const char* name;
        std::uint64_t width, height;
        std::uint16_t channels;
        // The shift by 63 in the first case needs an unsigned long of 64 bits.
        unsigned long factor;
        unsigned int code;
    } cases[] = {
        // factor x height wraps to 2^64 + 2^63... and factor x row bytes to a small block.
        {"height product wraps", 8, 3, 1, 1ul << 63, KEL_ERROR_INVALID_PARAM},
        {"block wraps", 1ul << 32, 1, 1, 1ul << 32, KEL_ERROR_INVALID_PARAM},
        {"1-bit with three channels", 8, 3, 3, 2, KEL_ERROR_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        // The channel count doubles as the switch for depth: three channels select the 1-bit case,
        // one channel gives 8 bits.
        describe(header, c.width, c.height, c.channels == 3 ? 1 : 8, c.channels);
        // Built with an empty list of rows, since the refusal has to come at initiation, before
        // any row is wanted.
        scale_test::RowSource src(job, {});
        testing::RecordingDstBuffer dst(job, 1);
        bool ok = true;
        // The engine comes back even when initiation fails, with the outcome in ok, so the test
        // still holds it and can dispose of it.
        auto* engine = initiated<KEL_ScaleHeightIREEngine>(job, header, src, dst, ok, c.factor);
        EXPECT_FALSE(ok);
        // The code tells the two kinds of refusal apart; the method and file are the same for all
        // three cases.
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), "KEL_ScaleHeightIREEngine::initiate()");
        EXPECT_STREQ(job.status().file_name(), "kel_scaleheightireengine.cpp");
        // Also shows that an engine which refused to initiate can still be destroyed.
        engine->destroy();
    }
}

}  // namespace
}  // namespace kel
