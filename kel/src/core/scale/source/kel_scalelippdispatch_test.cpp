// Which engine the linear, coverage and area-average front ends and height passes append, and
// what they and their engines refuse, with nothing left behind.

#include <gtest/gtest.h>

#include <functional>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/scale/public/kel_scaleheightiar.h"
#include "kel/src/core/scale/public/kel_scaleheightiarengine_templ.h"
#include "kel/src/core/scale/public/kel_scaleheightireengine.h"
#include "kel/src/core/scale/public/kel_scaleheightli.h"
#include "kel/src/core/scale/public/kel_scaleheightliengine.h"
#include "kel/src/core/scale/public/kel_scaleheightpp.h"
#include "kel/src/core/scale/public/kel_scaleheightppe.h"
#include "kel/src/core/scale/public/kel_scaleheightppeengine.h"
#include "kel/src/core/scale/public/kel_scaleheightppr.h"
#include "kel/src/core/scale/public/kel_scaleheightpprengine.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "kel/src/core/scale/public/kel_scaleshrinkli.h"
#include "kel/src/core/scale/public/kel_scaleshrinkliengine.h"
#include "kel/src/core/scale/public/kel_scalessengine.h"
#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"
#include "kel/src/core/scale/public/kel_scalewidthliengine.h"
#include "kel/src/core/scale/public/kel_scalewidthppeengine.h"
#include "kel/src/core/scale/public/kel_scalewidthpprengine.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel {
namespace {

using namespace scale_test;
using CountingJob =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;
using Check = std::function<bool(const KEL_Engine* last, const KEL_Engine* source)>;

// The source image a case starts from, always with one channel. Most cases give the leading fields
// and let the rest default to 8-bit unsigned samples without a palette, so a palette case has to
// spell out depth and type to reach the last field.
struct Source {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits = 8;
    const KEL_DataType* type = KEL_DataType::u_integer_id;
    bool palette = false;
};

// Builds a check that the last engine is an E. The template arguments count as part of the type,
// so a case also pins the sample type and the arithmetic, such as <short, double> against
// <unsigned char, F>. A null engine fails the check, because dynamic_cast of null gives null.
template <class E>
Check is() {
    return [](const KEL_Engine* last, const KEL_Engine*) {
        return dynamic_cast<const E*>(last) != nullptr;
    };
}
// Compares pointers, so it holds only when the front end hands back the very engine it was given.
const Check is_source = [](const KEL_Engine* last, const KEL_Engine* src) { return last == src; };

// Keeps the target size by value and builds the front end only when called, because the manager
// belongs to a job that the test creates anew for each case, after the table is filled. The
// temporary front end is gone once the call returns; the engine it gives back is not.
Append li(unsigned long w, unsigned long h) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleLI(m).engine(s, w, h); };
}
Append pp(unsigned long w, unsigned long h) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScalePP(m).engine(s, w, h); };
}
// Takes reduction factors, not a target size: iar(3, 2) on a 9 x 6 source asks for 3 x 3.
Append iar(unsigned long fx, unsigned long fy) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleIAR(m).engine(s, fx, fy); };
}
// Goes straight to the one-pass reduction, past the choice that KEL_ScaleLI makes, so that a case
// can hand it sizes that do not shrink, such as 8 x 8 to 8 x 4.
Append shrink(unsigned long w, unsigned long h) {
    return
        [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleShrinkLI(m).engine(s, w, h, true); };
}
// Op is the front end of a height pass and gets no width. Cases use it to reach that front end's
// own refusals, or its replacement for a single row, without a width pass before or after it.
template <class Op>
Append height(unsigned long h) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return Op(m).engine(s, h, true); };
}

using F = KEL_FixedRealImpl<long, 24ul>;

// Runs each row of the table in a job of its own. An accepted request is judged by the engine that
// ends up last, a refused one by the null result, the recorded error and the number of live
// blocks.
TEST(ScaleLIPPIAR, DispatchAndRefusals) {
    // Looking at the last engine alone is enough to tell the order of two passes: 10 x 10 to 5 x
    // 20 ends in the height engine, so the width went first, while 10 x 10 to 20 x 5 ends in the
    // width engine.
    const struct {
        const char* name;
        Source source;
        Append append;
        Check check;  // null: refused with code, text and file
        // Read only when check is null, so a refusal has to fill in this and both strings; left at
        // its default, the case would expect a success status beside a null engine.
        unsigned int code = KEL_SUCCESS;
        // The place that refused, which tells the stages apart: one bit per sample is turned down
        // in a front end's engine(), a palette only later, in the initiate() of an engine.
        const char* text = "";
        const char* file = "";
    } cases[] = {
        {"linear, equal sizes", {9, 6}, li(9, 6), is_source},
        {"linear, 9 x 9 -> 3 x 3: sub-sampled", {9, 9}, li(3, 3), is<KEL_ScaleSSEngine<unsigned char>>()},
        {"linear, 9 x 6 -> 3 x 2: sub-sampled", {9, 6}, li(3, 2), is<KEL_ScaleSSEngine<unsigned char>>()},
        {"linear, 8 x 8 -> 4 x 4: one pass", {8, 8}, li(4, 4), is<KEL_ScaleShrinkLIEngine<unsigned char, F>>()},
        {"linear, 10 x 10 -> 7 x 4: one pass", {10, 10}, li(7, 4), is<KEL_ScaleShrinkLIEngine<unsigned char, F>>()},
        {"linear, 16 bits: double", {10, 10, 16}, li(7, 4), is<KEL_ScaleShrinkLIEngine<unsigned short, double>>()},
        {"linear, 10 x 10 -> 5 x 20: width first", {10, 10}, li(5, 20), is<KEL_ScaleHeightLIEngine<unsigned char, F>>()},
        {"linear, 10 x 10 -> 20 x 5: height first", {10, 10}, li(20, 5), is<KEL_ScaleWidthLIEngine<unsigned char, F>>()},
        {"linear, signed 16-bit height", {10, 10, 16, KEL_DataType::s_integer_id}, li(10, 15), is<KEL_ScaleHeightLIEngine<short, double>>()},
        {"linear, one row: replicated", {5, 1}, height<KEL_ScaleHeightLI>(3), is<KEL_ScaleHeightIREEngine>()},
        {"coverage, equal sizes", {9, 6}, pp(9, 6), is_source},
        {"coverage, 4 rows -> 2: area average", {9, 4}, pp(9, 2), is<KEL_ScaleHeightIAREngine<unsigned char, unsigned long>>()},
        {"coverage, one row: nearest neighbour", {9, 1}, pp(9, 3), is<KEL_ScaleHeightIREEngine>()},
        {"coverage, 10 rows -> 4", {9, 10}, pp(9, 4), is<KEL_ScaleHeightPPREngine<unsigned char, F>>()},
        {"coverage, 4 rows -> 10", {9, 4}, pp(9, 10), is<KEL_ScaleHeightPPEEngine<unsigned char, F>>()},
        {"coverage, signed 16 bits", {9, 4, 16, KEL_DataType::s_integer_id}, pp(9, 10), is<KEL_ScaleHeightPPEEngine<short, double>>()},
        {"coverage, both shrinking: height first", {10, 10}, pp(4, 4), is<KEL_ScaleWidthPPREngine<unsigned char, F>>()},
        {"coverage, height growing: width first", {10, 10}, pp(4, 14), is<KEL_ScaleHeightPPEEngine<unsigned char, F>>()},
        {"coverage, width growing after the height", {10, 10}, pp(14, 4), is<KEL_ScaleWidthPPEEngine<unsigned char, F>>()},
        {"area average, factors 1", {9, 6}, iar(1, 1), is_source},
        {"area average, width last", {9, 6}, iar(3, 2), is<KEL_ScaleWidthIAREngine<unsigned char, unsigned long>>()},
        {"area average, height only", {9, 6}, iar(1, 2), is<KEL_ScaleHeightIAREngine<unsigned char, unsigned long>>()},
        {"area average, signed", {9, 6, 16, KEL_DataType::s_integer_id}, iar(1, 4), is<KEL_ScaleHeightIAREngine<short, long>>()},
        {"bilinear reduction, equal sizes", {9, 6}, shrink(9, 6), is_source},
        // Refusals.
        {"linear, height 0", {8, 8}, li(8, 0), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleHeightEngine::initiate()", "kel_scaleheightengine.cpp"},
        {"coverage, height 0", {8, 8}, pp(4, 0), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleHeightPP::engine()", "kel_scaleheightpp.cpp"},
        {"area average, factor 0", {8, 8}, iar(2, 0), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleHeightIAR::engine()", "kel_scaleheightiar.cpp"},
        {"bilinear reduction, 1 bit", {8, 8, 1}, li(3, 5), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleShrinkLI::engine()", "kel_scaleshrinkli.cpp"},
        {"linear height, 1 bit", {8, 8, 1}, height<KEL_ScaleHeightLI>(3), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightLI::engine()", "kel_scaleheightli.cpp"},
        {"linear height, 32 bits", {8, 8, 32, KEL_DataType::floating_id}, height<KEL_ScaleHeightLI>(3), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightLI::engine()", "kel_scaleheightli.cpp"},
        {"linear height, palette", {8, 8, 8, KEL_DataType::u_integer_id, true}, height<KEL_ScaleHeightLI>(3), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightLIEngine::initiate()", "kel_scaleheightliengine.cpp"},
        {"bilinear reduction, palette", {8, 8, 8, KEL_DataType::u_integer_id, true}, shrink(3, 5), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleShrinkLIEngine::initiate()", "kel_scaleshrinkliengine.cpp"},
        {"coverage enlargement, 1 bit", {8, 8, 1}, height<KEL_ScaleHeightPP>(30), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightPPE::engine()", "kel_scaleheightppe.cpp"},
        {"coverage reduction, 32 bits", {8, 8, 32, KEL_DataType::floating_id}, height<KEL_ScaleHeightPP>(3), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightPPR::engine()", "kel_scaleheightppr.cpp"},
        {"coverage, palette", {8, 8, 8, KEL_DataType::u_integer_id, true}, height<KEL_ScaleHeightPP>(3), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightPPEngine::initiate()", "kel_scaleheightppengine.cpp"},
        {"area average, 1 bit", {8, 8, 1}, iar(2, 2), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightIAR::engine()", "kel_scaleheightiar.cpp"},
        {"area average, 32 bits", {8, 8, 32, KEL_DataType::floating_id}, iar(2, 2), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightIAR::engine()", "kel_scaleheightiar.cpp"},
        {"area average, palette", {8, 8, 8, KEL_DataType::u_integer_id, true}, iar(2, 2), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightIAREngine::initiate()", "kel_scaleheightiarengine_templ.cpp"},
        // The height pass fails first; the width pass, handed null, does not replace its error.
        {"linear, failing height pass", {8, 8, 8, KEL_DataType::u_integer_id, true}, li(12, 5), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightLIEngine::initiate()", "kel_scaleheightliengine.cpp"},
        {"coverage, failing height pass", {8, 8, 8, KEL_DataType::u_integer_id, true}, pp(12, 5), nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightPPEngine::initiate()", "kel_scaleheightppengine.cpp"},
        // The right-hand and lower neighbours of a size that does not shrink lie past the image.
        {"bilinear reduction, width not shrinking", {8, 8}, shrink(8, 4), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleShrinkLIEngine::initiate()", "kel_scaleshrinkliengine.cpp"},
        {"bilinear reduction, height growing", {8, 8}, shrink(4, 9), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleShrinkLIEngine::initiate()", "kel_scaleshrinkliengine.cpp"},
        {"bilinear reduction, width 0", {8, 8}, shrink(0, 4), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleShrinkLIEngine::initiate()", "kel_scaleshrinkliengine.cpp"},
    };
    // One zeroed buffer serves all the cases and outlives their jobs. It has to cover the largest
    // source: 8 x 8 at 32 bits takes 256 bytes, 10 x 10 at 16 bits takes 200.
    const Bytes pixels(512);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job keeps the error and the allocations of one case out of the next.
        CountingJob job;
        KEL_Header header(job);
        describe(header, c.source.width, c.source.height, c.source.bits, 1, c.source.type);
        if (c.source.palette) {
            add_palette(header, 4);
        }
        KEL_Engine* src =
            KEL_ReadByteArray(job).engine(header, pixels.data(), pixels.size(), nullptr);
        ASSERT_NE(src, nullptr);
        // Counted once the source is in place, so that its blocks belong to the baseline and only
        // what the append leaves allocated can make a difference.
        const long baseline = job.memory_manager().live_blocks();
        KEL_Engine* last = c.append(job, src);
        // An accepted case ends here: the block count concerns refusals only, as a successful
        // append may keep engines alive.
        if (c.check) {
            EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
            EXPECT_TRUE(c.check(last, src));
            continue;
        }
        EXPECT_EQ(last, nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.text);
        EXPECT_STREQ(job.status().file_name(), c.file);
        // Holds also where an engine was allocated before its initiate() refused: it must be gone
        // again by now.
        EXPECT_EQ(job.memory_manager().live_blocks(), baseline);
    }
}

// An output height above the source's would leave groups of no rows.
TEST(ScaleHeightIAREngine, RefusesMoreRowsThanTheSourceHas) {
    Job job;
    KEL_Header header(job);
    describe(header, 8, 4, 8, 1);
    RowSource src(job, Bytes(32));
    KEL_DstBuffer* dst = job.dst_buffer();
    ASSERT_NE(dst, nullptr);
    // Starts at the opposite of the expected result, so the check below fails if the call leaves
    // it untouched.
    bool ok = true;
    auto* engine = initiated<KEL_ScaleHeightIAREngine<unsigned char, unsigned long>>(
        job, header, src, *dst, ok, 5ul);
    EXPECT_FALSE(ok);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleHeightIAREngine::initiate()");
    // The engine comes back even though its set-up was refused, so the test releases it, ahead of
    // the buffer it was given.
    engine->destroy();
    dst->destroy();
}

// Bands of more than 2^22 rows of 16-bit samples would carry the 64-bit sums past their range.
TEST(ScaleHeightPPREngine, RefusesBandsWhoseSumsOutgrow64Bits) {
    // Both counts are odd and the halving below drops the half row: 8388603 / 2 + 2 is 4194303,
    // one below 2^22, and is accepted; 8388623 / 2 + 2 is 4194313 and is refused.
    for (const std::uint64_t rows : {4194301ull * 2 + 1, 4194311ull * 2 + 1}) {
        Job job;
        KEL_Header header(job);
        describe(header, 1, rows, 16, 1);
        // No samples are supplied for a source this tall, because the test stops at the set-up and
        // asks for no output row.
        RowSource src(job, Bytes{});
        KEL_DstBuffer* dst = job.dst_buffer();
        ASSERT_NE(dst, nullptr);
        bool ok = false;
        auto* engine = initiated<KEL_ScaleHeightPPREngine<unsigned short, double>>(
            job, header, src, *dst, ok, 2ul);
        const bool fits = rows / 2 + 2 < (1ull << 22);
        EXPECT_EQ(ok, fits) << rows;
        if (!fits) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
            EXPECT_STREQ(job.status().message(), "KEL_ScaleHeightPPREngine::initiate()");
        }
        engine->destroy();
        dst->destroy();
    }
}

}  // namespace
}  // namespace kel
