// The front: operands that miss the base (extreme positions included), the refusals of every
// layer with their codes and texts, inputs that end early, readers that refuse their block
// size, and the masked front under allocation failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/operation/public/kel_oppixels1_templ.h"
#include "kel/src/core/operation/public/kel_oppixels8xnbits_templ.h"
#include "kel/src/core/operation/public/kel_overwrite.h"
#include "kel/src/core/operation/testing/kel_oppixelstesting.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using oppixels_test::Job;
using oppixels_test::Output;
using oppixels_test::Picture;
using P = KEL_PixelOperator;

// The colour follows from the channel count, so two images with equal channel counts also agree in
// colour type, as check_src_condition() demands. Cases about colour therefore have to change it
// explicitly.
Picture image(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
              std::uint16_t channels = 1, const KEL_DataType* type = KEL_DataType::u_integer_id,
              unsigned seed = 1) {
    Picture p = crop_test::random_picture(width, height, bits, channels, type, seed);
    p.color = channels == 1   ? KEL_ColorType::gray()
              : channels == 3 ? KEL_ColorType::s_rgb()
                              : KEL_ColorType::none();
    return p;
}

// A miss must return the very base engine, with no status recorded and the operand and mask freed.
// The positions are the nearest misses for a 60 x 40 base and a 10 x 10 operand, then the ends of
// the int64 range, where negating the minimum directly would overflow.
TEST(OpPixels, OperandThatMissesTheBaseGivesTheBaseBack) {
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t misses[][2] = {{60, 0},    {0, 40},    {-10, 0},   {0, -10},
                                      {min, 0},   {0, min},   {max, 0},   {0, max},
                                      {min, min}, {max, max}, {min, max}, {max, min}};
    const Picture base = image(60, 40, 8);
    const Picture operand = image(10, 10, 8, 1, KEL_DataType::u_integer_id, 2);
    const Picture mask = image(10, 10, 1);
    for (const auto& at : misses) {
        for (const bool masked : {false, true}) {
            Job job;
            KEL_Engine* b = crop_test::source(job, base);
            // Taken after the base is built but before the operand and mask, so the later
            // comparison holds only if those two are gone while the base lives on.
            const long baseline = job.memory_manager().live_blocks();
            KEL_Engine* o = crop_test::source(job, operand);
            KEL_Engine* m = masked ? crop_test::source(job, mask) : nullptr;
            KEL_Engine* result = oppixels_test::overwrite()(job, b, o, m, at[0], at[1]);
            EXPECT_EQ(result, b) << at[0] << ", " << at[1];
            EXPECT_EQ(job.status().ext_code(), 0u) << job.status().message();
            EXPECT_EQ(job.memory_manager().live_blocks(), baseline) << at[0] << ", " << at[1];
            const Output out = crop_test::drain(job, result);
            EXPECT_EQ(out.bytes, base.samples);
        }
    }
}

// Engines for a refusal: the base, the operand and the mask of the case in job.
using Build = std::function<KEL_Engine*(Job&)>;

// One case: how to build the engine and what must come of it. With bytes at -1 the status code and
// the text are compared; otherwise the byte count and the text are, and code is not looked at.
struct Refusal {
    const char* name;
    Build build;
    unsigned int code;
    const char* message;
    // Bytes that still come out before the output ends; -1: no engine at all.
    int bytes;
};

// The returned closure owns copies of its pictures, so it can outlive the arguments. The [=]
// capture copies base and operand, but mask is a pointer, and copying that would not keep the
// picture; a vector of zero or one picture holds it instead.
Build with(const Picture& base, const Picture& operand, const Picture* mask, std::int64_t x,
           std::int64_t y, oppixels_test::Place place) {
    const std::vector<Picture> masks =
        mask != nullptr ? std::vector<Picture>{*mask} : std::vector<Picture>{};
    return [=](Job& job) {
        KEL_Engine* m = masks.empty() ? nullptr : crop_test::source(job, masks[0]);
        return place(job, crop_test::source(job, base), crop_test::source(job, operand), m, x, y);
    };
}

// The multi-bit or 1-bit family front handed the given pictures as its sources.
template <class Front>
Build family(std::vector<Picture> pictures) {
    // Skips KEL_OpPixels::engine() and its checks, so a wrong number of sources reaches the
    // family's own check.
    return [=](Job& job) {
        KEL_Vector<KEL_Engine*> sources(job);
        for (const Picture& p : pictures) {
            sources.push_back(crop_test::source(job, p));
        }
        return Front(job).engine(sources, 0, 0);
    };
}

// The base needs only a header here: KEL_Overwrite rejects a signed 1-bit base from that alone,
// before it looks at the operand or mask.
Build header_only(const Picture& base, const Picture& operand, const Picture& mask) {
    return [=](Job& job) {
        KEL_Header header(job);
        base.describe(header);
        auto* b = kel_construct<oppixels_test::HeaderOnlyEngine>(job, header);
        KEL_Engine* result = KEL_Overwrite(job).engine(b, crop_test::source(job, operand),
                                                       crop_test::source(job, mask), 0, 0);
        b->destroy();  // never registered: the refusal leaves it to its maker
        return result;
    };
}

// A picture whose rows stop after the first `rows`, its header still telling the full height.
Picture ending_after(Picture p, std::uint64_t rows) {
    p.samples.resize(p.row_bytes() * rows);
    return p;
}

Picture with_colour(Picture p, const KEL_ColorType* color) {
    p.color = color;
    return p;
}

// base (with a two-entry palette) and operand laid by add.
Build with_palette(const Picture& base, const Picture& operand) {
    // Used with an operand whose colour is also none, this leaves the palette as the only
    // obstacle, so the refusal can only come from the palette test.
    return [=](Job& job) {
        KEL_Header header(job);
        base.describe(header);
        header.color_type(KEL_ColorType::none());
        KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = 2;
        // Two entries of three 8-bit channels make 6 bytes.
        const unsigned char values[6] = {0, 0, 0, 255, 255, 255};
        palette.value(values, 6);
        header.palette(palette);
        KEL_Engine* b = KEL_ReadByteArray(job).engine(header, base.samples.data(),
                                                      base.samples.size(), nullptr);
        return KEL_OpPixelsUnMasked<P::Add>(job).engine(b, crop_test::source(job, operand), 0, 0);
    };
}

// The expected text names the layer that stops the case: the family's source count, a front, the
// mask preparation, KEL_Overwrite or the engine's initiation. A check that moves to another layer
// therefore shows up here as a different text.
TEST(OpPixels, RefusalsAndEarlyEnds) {
    const Picture g8 = image(6, 4, 8);
    const Picture g8b = image(6, 4, 8, 1, KEL_DataType::u_integer_id, 7);
    const Picture bit = image(6, 4, 1);
    const Picture m8 = image(6, 4, 8);
    const Picture d64 = image(6, 4, 64, 1, KEL_DataType::floating_id);
    const Picture f32 = image(6, 4, 32, 1, KEL_DataType::floating_id);
    const Picture u32 = image(6, 4, 32);
    const Picture s8 = image(6, 4, 8, 1, KEL_DataType::s_integer_id);
    Picture s1 = image(6, 4, 1);
    s1.type = KEL_DataType::s_integer_id;
    Picture rle = image(6, 4, 1);
    // The encode type alone decides this case: check_src_condition() refuses a coded operand at
    // initiation.
    rle.code = KEL_EncodeType::qv_rle();
    rle.samples.assign(4 * 8, 0xFF);  // four empty lines
    const Picture short_mask = ending_after(bit, 1);
    const auto invalid = KEL_ERROR_INVALID_PARAM;
    const auto unsupported = KEL_ERROR_NOT_SUPPORTED;
    const auto add = oppixels_test::unmasked<P::Add>();
    const char* engine_base = "KEL_OpPixelsEngine::initiate()";
    const char* short_source = "KEL_ByteArrayDstBuffer::src_get()";
    // In the cases that end early, a base passes on as many rows as it had, while an operand or
    // mask that stops lets one more out. A base with 2 rows of 6 bytes gives 12, an operand with 2
    // rows gives 18, a 1-bit operand with 1 row of 1 byte gives 2, and a mask with 1 row gives 12.
    const Refusal refusals[] = {
        {"8-bit family, 1 engine", family<KEL_OpPixels8xNBitsUnMasked<P::Add, unsigned char>>({g8}),
         invalid, "KEL_OpPixels8xNBits::engine()", -1},
        {"8-bit family, 3 engines",
         family<KEL_OpPixels8xNBitsUnMasked<P::Add, unsigned char>>({g8, g8b, m8}), invalid,
         "KEL_OpPixels8xNBits::engine()", -1},
        {"masked 8-bit family, 4 engines",
         family<KEL_OpPixels8xNBitsMasked<P::Overwrite, unsigned char>>({g8, g8b, m8, m8}), invalid,
         "KEL_OpPixels8xNBits::engine()", -1},
        {"1-bit family, 3 engines", family<KEL_OpPixels1UnMasked<P::Or>>({bit, bit, bit}), invalid,
         "KEL_OpPixels1::engine()", -1},
        {"null mask",
         [&](Job& job) {
             // Calls the masked overload directly with a null mask. KEL_Overwrite accepts the
             // 8-bit base, engine() then gathers just two sources and check_params() refuses them,
             // which is why the text is the front's and not KEL_Overwrite's.
             return KEL_Overwrite(job).engine(crop_test::source(job, g8),
                                              crop_test::source(job, g8b), nullptr, 0, 0);
         },
         invalid, "KEL_OpPixels<OPBin>::engine()", -1},
        {"unmasked front handed a mask", with(g8, g8b, &bit, 0, 0, add), invalid,
         "KEL_OpPixels8xNBits::engine()", -1},
        {"8-bit mask", with(g8, g8b, &m8, 0, 0, oppixels_test::overwrite()), unsupported,
         "KEL_OpPixelsMasked<OPBin, DataType>::create_engine() - mask must be 1-bit.", -1},
        {"64-bit operand under the mask", with(g8, d64, &bit, 0, 0, oppixels_test::overwrite()),
         unsupported,
         "KEL_OpPixelsMasked<OPBin, DataType>::create_engine()- masked operator's does't support "
         "64bits data.",
         -1},
        {"floating base with a mask", with(f32, f32, &bit, 0, 0, oppixels_test::overwrite()),
         unsupported, "KEL_Overwrite::engine()", -1},
        {"s_integer 1-bit base with a mask", header_only(s1, bit, bit), unsupported,
         "KEL_Overwrite::engine()", -1},
        {"and on 32 bits", with(u32, u32, nullptr, 0, 0, oppixels_test::unmasked<P::And>()),
         unsupported, "KEL_OpPixelsUnMasked<OPBin, DataType>::create_engine()", -1},
        {"normalised multiply on 1 bit",
         with(bit, bit, nullptr, 0, 0, oppixels_test::unmasked<P::MultiplyWithNormalization>()),
         unsupported, "KEL_OpPixels1Engine::initiate()", -1},
        {"normalised multiply on s_integer",
         with(s8, s8, nullptr, 0, 0, oppixels_test::unmasked<P::MultiplyWithNormalization>()),
         unsupported, "KEL_OpPixelsUnMasked<OPBin, DataType>::create_engine()", -1},
        {"add on a two-channel 1-bit base",
         with(image(6, 4, 1, 2), image(3, 4, 1, 2), nullptr, 0, 0, add), unsupported,
         "KEL_OpPixels1Engine::initiate()", -1},
        {"channels differ", with(image(6, 4, 8, 3), image(6, 4, 8, 4), nullptr, 0, 0, add),
         unsupported, engine_base, -1},
        {"bits differ", with(image(6, 4, 16), g8, nullptr, 0, 0, add), unsupported, engine_base,
         -1},
        {"colour differs", with(with_colour(g8, KEL_ColorType::unknown()), g8b, nullptr, 0, 0, add),
         unsupported, engine_base, -1},
        {"palette", with_palette(g8, with_colour(g8b, KEL_ColorType::none())), unsupported,
         engine_base, -1},
        {"data type differs", with(g8, s8, nullptr, 0, 0, add), unsupported, engine_base, -1},
        {"coded operand", with(bit, rle, nullptr, 0, 0, add), unsupported, engine_base, -1},
        // Rows of 6 bytes (8 bits) or 1 byte (1 bit).
        {"base ends early", with(ending_after(g8, 2), g8b, nullptr, 0, 0, add), 0, short_source,
         12},
        {"operand ends early", with(g8, ending_after(g8b, 2), nullptr, 0, 0, add), 0, short_source,
         18},
        {"1-bit operand ends early", with(bit, ending_after(bit, 1), nullptr, 0, 0, add), 0,
         short_source, 2},
        {"mask ends early", with(g8, g8b, &short_mask, 0, 0, oppixels_test::overwrite()), 0,
         short_source, 12},
    };
    for (const Refusal& r : refusals) {
        // A fresh job for each case, because a status left by one refusal could otherwise be read
        // as the result of the next.
        Job job;
        KEL_Engine* last = r.build(job);
        const Output out = crop_test::drain(job, last);
        if (r.bytes < 0) {
            EXPECT_FALSE(out.built) << r.name;
            EXPECT_EQ(out.status, r.code) << r.name;
            EXPECT_EQ(out.message, r.message) << r.name;
            continue;
        }
        // The short source records its own status; the operator engine adds none.
        ASSERT_TRUE(out.built) << r.name << ": " << out.message;
        EXPECT_EQ(out.bytes.size(), std::size_t(r.bytes)) << r.name;
        EXPECT_EQ(out.message, r.message) << r.name;
    }
}

// A reader that keeps another block size: the engine is not built, whatever the family.
template <class Front>
struct ExposedFront : Front {
    using Front::create_engine;
    using Front::Front;
};

// Puts the engine's inputs together by hand, one real buffer and one that refuses its block size,
// and expects null with the reader's own text as the status. The refusing reader comes second, so
// this also shows that initiate() goes on past the first source and adds no status of its own.
template <class Front>
void refused_block_size(const Picture& base, const char* name) {
    Job job;
    const long baseline = job.memory_manager().live_blocks();
    {
        KEL_Engine* b = crop_test::source(job, base);
        KEL_Engine* o = crop_test::source(job, base);
        KEL_Vector<const KEL_Header*> headers(job);
        KEL_Vector<KEL_SrcBuffer*> srcs(job);
        headers.push_back(b->header());
        headers.push_back(o->header());
        srcs.push_back(b->src_buffer());
        srcs.push_back(kel_construct<oppixels_test::RefusingReader>(job));
        KEL_DstBuffer* dst = job.dst_buffer();
        EXPECT_EQ(ExposedFront<Front>(job).create_engine(headers, srcs, dst, 0, 0), nullptr)
            << name;
        EXPECT_STREQ(job.status().message(), "RefusingReader::block_bytes()") << name;
        // After a null result the buffers still belong to the caller, so the test destroys them
        // itself.
        for (KEL_SrcBuffer* src : srcs) {
            src->destroy();
        }
        dst->destroy();
    }
    // The inner block has ended, so the vectors are gone; clearing the job then releases the two
    // source engines, and a block still alive after that was left by the failed construction.
    job.clear();
    EXPECT_EQ(job.memory_manager().live_blocks(), baseline) << name;
}

TEST(OpPixels, RefusedBlockSizeLeavesNoEngine) {
    refused_block_size<KEL_OpPixels8xNBitsUnMasked<P::Add, unsigned char>>(image(6, 4, 8), "8");
    refused_block_size<KEL_OpPixels1UnMasked<P::Or>>(image(6, 4, 1), "1");
}

// The case passes through each stage of the masked front. At (-2, 3) the 6 x 5 operand loses 2
// columns on the left and, since 3 + 5 exceeds the base's height of 7, 1 row at the bottom, so 4 x
// 4 pixels land at (0, 3). The mask is cut alike, converted from 1 to 16 bits, branched three
// times and merged into 3 channels.
TEST(OpPixels, MaskedFrontUnderAllocationFailures) {
    const Picture base = image(9, 7, 16, 3);
    const Picture operand = image(6, 5, 16, 3, KEL_DataType::u_integer_id, 3);
    const Picture mask = image(6, 5, 1, 1, KEL_DataType::u_integer_id, 4);
    const auto run = [&](Job& job) {
        KEL_Engine* b = crop_test::source(job, base);
        KEL_Engine* o = crop_test::source(job, operand);
        KEL_Engine* m = crop_test::source(job, mask);
        // Creating a source can itself hit the failing allocation, so the front is called only
        // with three real engines; otherwise drain() gets null, as for a front that built nothing.
        KEL_Engine* last = b != nullptr && o != nullptr && m != nullptr
                               ? KEL_Overwrite(job).engine(b, o, m, -2, 3)
                               : nullptr;
        return crop_test::drain(job, last);
    };
    Output clean;
    {
        // A run without faults gives the bytes that later runs are measured against. Its size
        // equals the base's, because an operand reaching past the edge does not enlarge the
        // picture.
        Job job;
        clean = run(job);
        ASSERT_EQ(clean.status, 0u) << clean.message;
        ASSERT_EQ(clean.bytes.size(), base.samples.size());
    }
    int failed = 0;
    testing::for_each_allocation_failure([&](unsigned long n) {
        Job job;
        const long baseline = job.memory_manager().live_blocks();
        const Output out = run(job);
        // Either the run reports an error, which must be exactly out of memory and not a code put
        // over it by a later layer, or it must deliver the same bytes as the clean run. Wrong
        // output without an error fails the test.
        if ((out.status & KEL_ERROR) != 0) {
            ++failed;
            EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << n << ": " << out.message;
        } else {
            EXPECT_EQ(out.bytes, clean.bytes) << "allocation " << n;
        }
        // Clearing the job releases the engines registered with it, so a difference from the
        // baseline is memory that a failed step neither freed nor handed over.
        job.clear();
        EXPECT_EQ(job.memory_manager().live_blocks(), baseline) << "allocation " << n;
    });
    // Without this the test would pass even if no allocation had been made to fail.
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace kel
