// Which pass the coverage dispatch and the linear and area-average operations hand a row to,
// and what they and their engines refuse, with nothing left behind.

#include "kel/src/core/scale/public/kel_scalewidthpp.h"

#include <gtest/gtest.h>

#include <functional>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/scale/public/kel_scalewidthiar.h"
#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"
#include "kel/src/core/scale/public/kel_scalewidthli.h"
#include "kel/src/core/scale/public/kel_scalewidthliengine.h"
#include "kel/src/core/scale/public/kel_scalewidthppe.h"
#include "kel/src/core/scale/public/kel_scalewidthppeengine.h"
#include "kel/src/core/scale/public/kel_scalewidthppr.h"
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

// The defaults describe a raw, unsigned 8-bit source without a palette, so a case lists only what
// differs: {4, 16} is four pixels of 16 bits.
struct Source {
    std::uint64_t width;
    std::uint16_t bits = 8;
    const KEL_DataType* type = KEL_DataType::u_integer_id;
    const KEL_EncodeType* code = KEL_EncodeType::raw();
    bool palette = false;
};

// The cast yields null for a null engine as well as for another type, so an unexpected refusal
// also fails the check.
template <class E>
Check is() {
    return [](const KEL_Engine* last, const KEL_Engine*) {
        return dynamic_cast<const E*>(last) != nullptr;
    };
}
// Used where the operation should add nothing and hand back the very engine it was given.
const Check is_source = [](const KEL_Engine* last, const KEL_Engine* src) { return last == src; };

// Returns the step instead of running it, so the table can hold steps that each run later in their
// own job. The lambda copies width and fixed, which are gone by the time it is called.
Append pp(unsigned long width, bool fixed = true) {
    return
        [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleWidthPP(m).engine(s, width, fixed); };
}
// Calls the enlargement without the dispatch, so the message in a refusal is that of this
// operation or its engine.
Append ppe(unsigned long width) {
    return
        [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleWidthPPE(m).engine(s, width, true); };
}
// The direct counterpart for reductions, again with the fixed-point choice.
Append ppr(unsigned long width) {
    return
        [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleWidthPPR(m).engine(s, width, true); };
}
Append li(unsigned long width, bool fixed = true) {
    return
        [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleWidthLI(m).engine(s, width, fixed); };
}
// Takes a reduction factor, not a target width: iar(3) on nine pixels asks for three.
Append iar(unsigned long factor) {
    return [=](KEL_Manager& m, KEL_Engine* s) { return KEL_ScaleWidthIAR(m).engine(s, factor); };
}

using U8Fixed = KEL_FixedRealImpl<long, 24ul>;

// The dispatch cases follow the width arithmetic: 10 % 5 is 0 and gives the area average, 10 % 4
// is 2 and gives the reduction, and 4 < 10 gives the enlargement. One pixel goes through nearest
// neighbour, which finds 7 % 1 = 0 and uses replication. Width 0 on a 12-bit source shows that the
// width is judged before the format.
TEST(ScaleWidthPP, DispatchAndRefusals) {
    // The smallest width that no longer fits in 32 bits. It is no multiple of 3, so pp(3) reaches
    // the reduction; 2 * wide halves to exactly 2^32 and is refused, while 2 * wide - 2 halves to
    // 2^32 - 1 and is accepted.
    const std::uint64_t wide = 1ull << 32;
    const struct {
        const char* name;
        Source source;
        Append append;
        // Holding the check as a function lets one table mix engine types with the plain pointer
        // comparison.
        Check check;  // null: refused with code and text
        unsigned int code = KEL_SUCCESS;
        const char* text = "";
    } cases[] = {
        {"10 -> 5: area average",
         {10},
         pp(5),
         is<KEL_ScaleWidthIAREngine<unsigned char, unsigned long>>()},
        {"10 -> 4: reduction", {10}, pp(4), is<KEL_ScaleWidthPPREngine<unsigned char, U8Fixed>>()},
        {"4 -> 10: enlargement",
         {4},
         pp(10),
         is<KEL_ScaleWidthPPEEngine<unsigned char, U8Fixed>>()},
        {"4 -> 10 double, 16 bits",
         {4, 16},
         pp(10, false),
         is<KEL_ScaleWidthPPEEngine<unsigned short, double>>()},
        {"signed 10 -> 4 double",
         {10, 16, KEL_DataType::s_integer_id},
         pp(4, false),
         is<KEL_ScaleWidthPPREngine<short, double>>()},
        {"one pixel: nearest neighbour",
         {1},
         pp(7),
         is<KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>>()},
        {"equal width: the source", {9}, pp(9), is_source},
        {"linear, 9 -> 4",
         {9, 8, KEL_DataType::s_integer_id},
         li(4),
         is<KEL_ScaleWidthLIEngine<char, U8Fixed>>()},
        {"linear double",
         {9, 16},
         li(20, false),
         is<KEL_ScaleWidthLIEngine<unsigned short, double>>()},
        {"linear, one pixel", {1}, li(3), is<KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>>()},
        {"linear, equal width", {9}, li(9), is_source},
        {"area average by 1", {9}, iar(1), is_source},
        {"width 0", {9}, pp(0), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleWidthPP::engine()"},
        {"width 0 of a 12-bit source",
         {9, 12, KEL_DataType::unknown_id},
         pp(0),
         nullptr,
         KEL_ERROR_INVALID_PARAM,
         "KEL_ScaleWidthPP::engine()"},
        {"12 bits, enlargement",
         {9, 12, KEL_DataType::unknown_id},
         ppe(20),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPE::engine()"},
        {"4 bits, enlargement",
         {9, 4},
         ppe(20),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPE::engine()"},
        {"12 bits, reduction",
         {9, 12, KEL_DataType::unknown_id},
         ppr(4),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPR::engine()"},
        {"4 bits, reduction",
         {9, 4},
         ppr(4),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPR::engine()"},
        {"palette, enlargement",
         {9, 8, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), true},
         ppe(20),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPEngine::initiate()"},
        {"floating point, linear",
         {9, 32, KEL_DataType::floating_id},
         li(4),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthLI::engine()"},
        {"palette, linear",
         {9, 8, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), true},
         li(4),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthLIEngine::initiate()"},
        {"palette, area average",
         {9, 8, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), true},
         iar(3),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIAREngine::initiate()"},
        {"run-length, area average",
         {9, 1, KEL_DataType::u_integer_id, KEL_EncodeType::qv_rle()},
         iar(3),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIAR::engine()"},
        {"1 bit, area average",
         {9, 1},
         iar(3),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIAR::engine()"},
        {"unknown data, area average",
         {9, 8, KEL_DataType::unknown_id},
         iar(3),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIAREngine::initiate()"},
        {"factor 0", {9}, iar(0), nullptr, KEL_ERROR_INVALID_PARAM, "KEL_ScaleWidthIAR::engine()"},
        // Pixel indexes are 32-bit.
        {"2^32 pixels, reduction",
         {wide},
         pp(3),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPEngine::initiate()"},
        {"2^32 pixels, enlargement",
         {wide},
         ppe(wide + 1),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthPPEngine::initiate()"},
        {"(W + 2) x CH = 2^32, linear",
         {wide - 2},
         li(5),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthLIEngine::initiate()"},
        {"W / f = 2^32, area average",
         {2 * wide},
         iar(2),
         nullptr,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ScaleWidthIAR::engine()"},
        {"W / f just below 2^32",
         {2 * wide - 2},
         iar(2),
         is<KEL_ScaleWidthIAREngine<unsigned char, unsigned long>>()},
    };
    // One small buffer serves even the sources declared 2^32 pixels wide, because the cases only
    // append passes and do not run a row.
    const Bytes pixels(64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job per case keeps one refusal's status and block count from affecting the next
        // case.
        CountingJob job;
        KEL_Header header(job);
        describe(header, c.source.width, 1, c.source.bits, 1, c.source.type, c.source.code);
        // Added before the source is built, so that the header handed to it already has the
        // palette.
        if (c.source.palette) {
            add_palette(header, 4);
        }
        KEL_Engine* src =
            KEL_ReadByteArray(job).engine(header, pixels.data(), pixels.size(), nullptr);
        ASSERT_NE(src, nullptr);
        // Taken after the source is in place, so its own blocks are part of the baseline and only
        // those from the appended step can change the count.
        const long baseline = job.memory_manager().live_blocks();
        KEL_Engine* last = c.append(job, src);
        if (c.check) {
            EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
            EXPECT_TRUE(c.check(last, src));
            // Success ends here without the block count, since a newly appended engine rightly
            // holds memory.
            continue;
        }
        EXPECT_EQ(last, nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        // The text tells which layer refused: a name ending in engine() is the operation choosing
        // an engine, one ending in initiate() is the engine's own setup.
        EXPECT_STREQ(job.status().message(), c.text);
        // After a refusal the count must be back at the baseline, which means that an engine
        // created before its setup failed has been freed again.
        EXPECT_EQ(job.memory_manager().live_blocks(), baseline);
    }
}

}  // namespace
}  // namespace kel
