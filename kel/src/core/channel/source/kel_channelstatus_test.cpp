/*
 * Checks what the selection and merge creators return and record, and how they behave when memory
 * runs out. A table of cases pairs input pictures with a build function and one of three outcomes:
 * the first input itself, an engine of a given type, or null with an error code and the text of
 * the place that refused. The first test builds each case in a Job of its own without running the
 * engine. The second runs whole chains while allocations are made to fail, checking status, bytes
 * and the count of live blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "kel/src/core/channel/public/kel_mergechannel8xnbitsengine_templ.h"
#include "kel/src/core/channel/public/kel_select1channel8xnbitsengine.h"
#include "kel/src/core/channel/public/kel_selectchannel.h"
#include "kel/src/core/channel/public/kel_selectnchannel8xnbitsengine.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// Every picture made here is 6 pixels wide, so the planes of a merge case can differ in height or
// type without also differing in width.
Picture plain(std::uint64_t height, std::uint16_t bits, std::uint16_t channels,
              const KEL_DataType* type = KEL_DataType::u_integer_id,
              const KEL_ColorType* color = KEL_ColorType::none()) {
    Picture p = crop_test::random_picture(6, height, bits, channels, type, channels);
    p.color = color;
    return p;
}

Picture run_length(std::uint16_t channels) {
    // The channel count is changed after encoding and the encoded bytes are left alone. That is
    // enough because the cases using this picture are refused when the engine is initiated, before
    // a row is read.
    Picture p = crop_test::run_length_picture(6, 1, {{1, 2}});
    p.channels = channels;
    p.color = KEL_ColorType::none();
    return p;
}

// Index 1 into a two-entry gray palette.
KEL_Engine* palette_source(Job& job, const Picture& p) {
    KEL_Header header(job);
    p.describe(header);
    if (!codec_test::two_entry_palette(header)) {
        return nullptr;
    }
    return KEL_ReadByteArray(job).engine(header, p.samples.data(), p.samples.size(), nullptr);
}

using Inputs = KEL_Vector<KEL_Engine*>;
using Build = std::function<KEL_Engine*(Job&, Inputs&)>;
using IsEngine = std::function<bool(KEL_Engine*)>;

// A null engine fails the cast and counts as a mismatch. Instantiations of one template are
// unrelated types, so the sample type is checked too: float32 selection must yield the unsigned
// int engine, while a float32 merge yields the float one.
template <class E>
IsEngine is() {
    return [](KEL_Engine* e) { return dynamic_cast<E*>(e) != nullptr; };
}

// The captures are by value because the returned function outlives this call. An empty input list
// is passed on as a null previous engine, which the case without inputs relies on.
Build select_one(unsigned short channel, const KEL_ColorType* color) {
    return [=](Job& job, Inputs& in) {
        return KEL_SelectChannel(job).engine(in.empty() ? nullptr : in[0], channel, color);
    };
}

// Takes in[0] unchecked, so a case using it needs at least one input.
Build select_run(unsigned short first, unsigned short count, const KEL_ColorType* color) {
    return [=](Job& job, Inputs& in) {
        return KEL_SelectChannel(job).engine(in[0], first, count, color);
    };
}

Build merge_as(const KEL_ColorType* color) {
    return [=](Job& job, Inputs& in) { return KEL_MergeChannel(job).engine(in, color); };
}

// cases() fills this struct by position, so the order of the fields matters and a new one belongs
// at the end with a default. same_input is tested before engine; with neither set, the case
// expects null.
struct Case {
    const char* name;
    std::vector<Picture> inputs;
    Build build;
    // What must come back: the first input itself, an engine of that type, or null with
    // code and text recorded.
    bool same_input = false;
    IsEngine engine{};
    const KEL_ColorType* color = nullptr;
    unsigned int code = 0;
    const char* text = nullptr;
    bool palette = false;
};

// kParam is expected where an index, a count, a colour type or a mix of planes does not fit,
// kUnsupported where the input's own encoding, bit depth, channel layout or palette is not taken.
constexpr unsigned int kParam = KEL_ERROR_INVALID_PARAM;
constexpr unsigned int kUnsupported = KEL_ERROR_NOT_SUPPORTED;

// The expected text names the place that refuses, so moving a check between creator and engine
// breaks a case even if the code stays the same: 4 bits with one channel is refused by
// KEL_Select1Channel::engine(), 2 bits with a run by an engine's initiate(). A run of two from
// channel 2 of 3 fails since 2 + 2 = 4 exceeds 3, and channel 3 of 3 fails since the indices end
// at 2.
std::vector<Case> cases() {
    const KEL_DataType* f = KEL_DataType::floating_id;
    const KEL_DataType* s = KEL_DataType::s_integer_id;
    const KEL_ColorType* gray = KEL_ColorType::gray();
    const KEL_ColorType* rgb = KEL_ColorType::s_rgb();
    // Labelled as RGB while the pass-through cases using it ask for gray, so a creator that
    // relabelled the returned input would be caught.
    Picture rgb8 = plain(2, 8, 3, KEL_DataType::u_integer_id, rgb);
    // Two of these add up to 80000 channels, past the 65535 a 16-bit count holds; cut to 16 bits
    // the sum would be 14464 and look valid.
    Picture wide = plain(1, 8, 40000);
    return {
        {"one input channel, any index", {plain(2, 8, 1)}, select_one(7, nullptr), true},
        {"one input channel, a run", {plain(2, 1, 1)}, select_run(3, 2, nullptr), true},
        {"all channels in order", {rgb8}, select_run(0, 3, gray), true},
        {"two channels without colour type",
         {plain(2, 8, 4)},
         select_run(1, 2, nullptr),
         false,
         is<KEL_SelectNChannel8xNbitsEngine>(),
         KEL_ColorType::unknown()},
        {"two channels asked as RGB",
         {plain(2, 8, 4)},
         select_run(1, 2, rgb),
         false,
         is<KEL_SelectNChannel8xNbitsEngine>(),
         KEL_ColorType::unknown()},
        {"count 0, whole bytes",
         {rgb8},
         select_run(1, 0, gray),
         false,
         {},
         nullptr,
         kParam,
         "KEL_SelectNChannel8xNbitsEngine::initiate()"},
        {"count 0, 1 bit",
         {plain(2, 1, 3)},
         select_run(1, 0, gray),
         false,
         {},
         nullptr,
         kParam,
         "KEL_SelectNChannel1bitEngine::initiate()"},
        {"channel out of range",
         {rgb8},
         select_one(3, gray),
         false,
         {},
         nullptr,
         kParam,
         "KEL_Select1Channel8xNBitsEngine::initiate()"},
        {"run past the last channel",
         {plain(2, 1, 3)},
         select_run(2, 2, nullptr),
         false,
         {},
         nullptr,
         kParam,
         "KEL_SelectNChannel1bitEngine::initiate()"},
        {"one channel asked as RGB",
         {rgb8},
         select_one(1, rgb),
         false,
         {},
         nullptr,
         kParam,
         "KEL_Select1Channel8xNBitsEngine::initiate()"},
        {"no previous engine",
         {},
         select_one(0, gray),
         false,
         {},
         nullptr,
         kParam,
         "KEL_Select1Channel::engine()"},
        {"4-bit, one channel",
         {plain(2, 4, 2)},
         select_one(1, gray),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_Select1Channel::engine()"},
        {"2-bit, a run",
         {plain(2, 2, 3)},
         select_run(0, 2, nullptr),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_SelectNChannel8xNbitsEngine::initiate()"},
        {"qv_rle, one channel",
         {run_length(3)},
         select_one(1, gray),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_Select1Channel1bitEngine::initiate()"},
        {"float32 selection",
         {plain(2, 32, 3, f)},
         select_one(1, gray),
         false,
         is<KEL_Select1Channel8xNBitsEngine<unsigned int>>(),
         gray},
        {"float64 selection",
         {plain(2, 64, 3, f)},
         select_one(1, gray),
         false,
         is<KEL_Select1Channel8xNBitsEngine<double>>(),
         gray},
        {"merge of one input", {rgb8}, merge_as(gray), true},
        {"merge of nothing",
         {},
         merge_as(rgb),
         false,
         {},
         nullptr,
         kParam,
         "KEL_MergeChannel::engine()"},
        {"2-bit planes",
         {plain(2, 2, 1), plain(2, 2, 1)},
         merge_as(KEL_ColorType::unknown()),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_MergeChannel8xNbitsEngine::initiate()"},
        {"4-bit planes",
         {plain(2, 4, 1), plain(2, 4, 1), plain(2, 4, 1)},
         merge_as(rgb),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_MergeChannel8xNbitsEngine::initiate()"},
        {"qv_rle planes",
         {run_length(1), run_length(1)},
         merge_as(KEL_ColorType::unknown()),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_MergeChannelEngine::initiate()"},
        {"1-bit planes of two channels",
         {plain(2, 1, 2), plain(2, 1, 1)},
         merge_as(rgb),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_MergeChannel1bitEngine::initiate()"},
        {"planes of different heights",
         {plain(2, 8, 1), plain(3, 8, 1), plain(2, 8, 1)},
         merge_as(rgb),
         false,
         {},
         nullptr,
         kParam,
         "KEL_MergeChannelEngine::initiate()"},
        {"planes of different data types",
         {plain(2, 8, 1), plain(2, 8, 1, s)},
         merge_as(KEL_ColorType::unknown()),
         false,
         {},
         nullptr,
         kParam,
         "KEL_MergeChannelEngine::initiate()"},
        {"three planes as cmyk",
         {plain(2, 8, 1), plain(2, 8, 1), plain(2, 8, 1)},
         merge_as(KEL_ColorType::cmyk()),
         false,
         {},
         nullptr,
         kParam,
         "KEL_MergeChannelEngine::initiate()"},
        {"float32 planes",
         {plain(2, 32, 1, f), plain(2, 32, 1, f)},
         merge_as(KEL_ColorType::unknown()),
         false,
         is<KEL_MergeChannel8xNbitsEngine<float>>(),
         KEL_ColorType::unknown()},
        {"float64 planes",
         {plain(2, 64, 1, f), plain(2, 64, 1, f), plain(2, 64, 1, f)},
         merge_as(rgb),
         false,
         is<KEL_MergeChannel8xNbitsEngine<double>>(),
         rgb},
        {"signed 8-bit planes",
         {plain(2, 8, 1, s), plain(2, 8, 1, s)},
         merge_as(KEL_ColorType::unknown()),
         false,
         is<KEL_MergeChannel8xNbitsEngine<char>>(),
         KEL_ColorType::unknown()},
        {"more than 65535 channels",
         {wide, wide},
         merge_as(KEL_ColorType::unknown()),
         false,
         {},
         nullptr,
         kParam,
         "KEL_MergeChannelEngine::initiate()"},
        {"palette planes",
         {plain(2, 8, 1), plain(2, 8, 1)},
         merge_as(KEL_ColorType::unknown()),
         false,
         {},
         nullptr,
         kUnsupported,
         "KEL_MergeChannelEngine::initiate()",
         true},
    };
}

TEST(ChannelStatus, PassThroughEnginesAndRefusals) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Job job;
        Inputs inputs(job);
        for (const Picture& p : c.inputs) {
            KEL_Engine* source = c.palette ? palette_source(job, p) : crop_test::source(job, p);
            ASSERT_NE(source, nullptr);
            inputs.push_back(source);
        }
        // Counted after the sources and the input list exist, so a difference at the end of the
        // loop is what the build left behind.
        const long blocks = job.memory_manager().live_blocks();
        KEL_Engine* out = c.build(job, inputs);
        if (c.same_input) {
            EXPECT_EQ(out, inputs[0]);
            EXPECT_EQ(out->header()->color_type(), c.inputs[0].color);
        } else if (c.engine) {
            ASSERT_NE(out, nullptr) << job.status().message();
            EXPECT_TRUE(c.engine(out));
            EXPECT_EQ(out->header()->color_type(), c.color);
            // A colour type reporting 0 channels gives no count to compare with; the cases
            // expecting such a label produce two channels.
            EXPECT_EQ(out->header()->channels, c.color->channels() != 0 ? c.color->channels() : 2);
            // A built engine stays in the job and holds blocks, so the comparison below is for
            // passed-through inputs and refusals.
            continue;
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(job.status().ext_code(), c.code);
            EXPECT_STREQ(job.status().message(), c.text);
        }
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
    }
}

// A failure anywhere in building or running leaves the out-of-memory error as the status and
// no block of the job's memory behind.
void every_allocation_fails_cleanly(const std::function<crop_test::Output(Job&)>& chain) {
    long baseline = 0;
    std::vector<unsigned char> expected;
    {
        // The run without faults has a scope of its own: it records the block count of an idle job
        // and the right bytes, and its job is gone before allocations start to fail.
        Job fresh;
        baseline = fresh.memory_manager().live_blocks();
        expected = chain(fresh).bytes;
    }
    // With an empty reference, the byte comparison below would pass for a chain that produced
    // nothing.
    ASSERT_FALSE(expected.empty());
    const unsigned long allocations = testing::for_each_allocation_failure([&](unsigned long n) {
        SCOPED_TRACE(n);
        Job job;
        const crop_test::Output out = chain(job);
        // A run that ends with status 0 has to deliver the complete output; a short or altered
        // result without an error is a failure.
        if (out.status == 0) {
            EXPECT_EQ(out.bytes, expected);
        } else {
            EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << out.message;
        }
        // clear() has to come before the count, as the chain's blocks still belong to the job.
        // Fewer blocks than the baseline are accepted, since a job whose set-up was cut short can
        // hold less.
        job.clear();
        EXPECT_LE(job.memory_manager().live_blocks(), baseline);
    });
    EXPECT_GT(allocations, 5u);
}

TEST(ChannelStatus, EveryAllocationFailureEndsCleanly) {
    const Picture rgb = plain(3, 8, 3, KEL_DataType::u_integer_id, KEL_ColorType::s_rgb());
    every_allocation_fails_cleanly([&](Job& job) {
        KEL_Engine* in = crop_test::source(job, rgb);
        return crop_test::drain(
            job,
            in != nullptr ? KEL_SelectChannel(job).engine(in, 1, KEL_ColorType::gray()) : nullptr);
    });
    const Picture plane = plain(3, 8, 1);
    every_allocation_fails_cleanly([&](Job& job) {
        KEL_Vector<KEL_Engine*> planes(job);
        for (int k = 0; k < 3; ++k) {
            // Sources go in unchecked, so one that could not be made reaches the merge as a null
            // entry, and the run must still end with the out-of-memory status.
            planes.push_back(crop_test::source(job, plane));
        }
        return crop_test::drain(job, KEL_MergeChannel(job).engine(planes, KEL_ColorType::s_rgb()));
    });
}

}  // namespace
}  // namespace kel
