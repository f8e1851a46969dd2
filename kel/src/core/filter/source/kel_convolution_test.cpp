/*
 * Checks the two convolution operations, called general and symmetric here, from output bytes to
 * refusals and failed allocations. A typical case builds a random picture from a seed, runs it
 * through filter_test::convolve() and compares the bytes with filter_test::reference(), bit for
 * bit. Small worked pictures and extreme values check results that can be told by hand. The
 * refusal and allocation tests drive a Job directly, since they also look at the recorded status
 * and the count of live memory blocks.
 */
#include "kel/src/core/filter/public/kel_convolution.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution.h"
#include "kel/src/core/filter/testing/kel_convolutiontest.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using filter_test::Job;
using filter_test::KernelSpec;
using filter_test::Options;
using filter_test::Picture;
using filter_test::Road;

// Fields are width, height, center_x, center_y and the coefficients row by row. The eight -1 and
// the 9 add up to 1, so flat areas keep their value, and the kernel is mirrored both ways, so both
// roads accept it.
const KernelSpec sharpen{3, 3, 1, 1, {-1, -1, -1, -1, 9, -1, -1, -1, -1}};

struct Sample {
    std::uint16_t bits;
    std::uint16_t channels;
    bool floating;
};

TEST(Convolution, MatchesNumpyTapByTap) {
    struct Case {
        const char* name;
        KernelSpec kernel;
        std::uint64_t w, h;
        Sample sample;
        Options options;
    };
    // Wider than high, anchored at column 3 of row 0 and mirrored in neither direction, so swapped
    // axes or a wrong anchor change the output. Values such as 1/3 and 0.1 have no exact binary
    // form, which lets rounding differences show.
    const KernelSpec blur5x3{
        5,
        3,
        3,
        0,
        {0.1, -0.25, 0.3, 0.05, 0.2, 1.0 / 3, 0.7, -0.4, 0.15, 0.01, 0.2, 0.2, -0.9, 0.6, 0.125}};
    // Options are {absolute, use_fixed}. In the large-sums case 8192.5 is stored as 8192.5 * 2^24
    // = 137447342080; times a sample of 65535 that is 9007611563212800, already above 2^53 =
    // 9007199254740992, where a double no longer holds every integer.
    const Case cases[] = {
        {"1x1 identity, 8-bit", {1, 1, 0, 0, {1.0}}, 13, 7, {8, 1, false}, {}},
        {"1x1 identity, fixed 16-bit", {1, 1, 0, 0, {1.0}}, 13, 7, {16, 1, false}, {false, true}},
        {"1x1 identity, float", {1, 1, 0, 0, {1.0}}, 13, 7, {32, 2, true}, {}},
        {"sharpen gray", sharpen, 40, 9, {8, 1, false}, {}},
        {"sharpen gray absolute", sharpen, 40, 9, {8, 1, false}, {true, false}},
        {"sharpen RGB fixed", sharpen, 33, 8, {8, 3, false}, {false, true}},
        {"sharpen RGB fixed absolute", sharpen, 33, 8, {8, 3, false}, {true, true}},
        {"sharpen 16-bit", sharpen, 21, 6, {16, 1, false}, {}},
        {"sharpen 16-bit fixed", sharpen, 21, 6, {16, 3, false}, {false, true}},
        {"anchor (0, 0)",
         {3, 2, 0, 0, {0.5, 0.25, 0.125, 0.1, 0.2, -0.3}},
         17,
         5,
         {8, 1, false},
         {}},
        {"5x3 off centre", blur5x3, 19, 11, {8, 3, false}, {}},
        {"5x3 off centre fixed", blur5x3, 19, 11, {16, 1, false}, {false, true}},
        {"5x3 off centre float", blur5x3, 19, 11, {32, 1, true}, {true, false}},
        {"5x3 off centre double", blur5x3, 19, 11, {64, 3, true}, {}},
        {"one row", sharpen, 25, 1, {8, 1, false}, {}},
        {"one column", blur5x3, 1, 23, {16, 1, false}, {false, true}},
        // Sums beyond 2^53: the fixed members add in 64-bit integers.
        {"fixed, large sums",
         {3, 1, 1, 0, {8192.5, -8192.25, 0.125}},
         29,
         4,
         {16, 1, false},
         {true, true}},
        {"wider than a chunk", blur5x3, 700, 3, {8, 1, false}, {}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = filter_test::random_picture(c.w, c.h, c.sample.bits, c.sample.channels,
                                                      c.sample.floating, seed++);
        const auto out = filter_test::convolve(p, c.kernel, Road::general, c.options);
        ASSERT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(out.bytes, filter_test::reference(p, c.kernel, Road::general, c.options));
    }
}

// 8-bit rows of kernels made of small power-of-two fractions go through the integer rows:
// widths around their vector steps, the window's repeated edges on every side, off-centre
// anchors, extremes of the sum, both roads, both arithmetics, both modes.
TEST(Convolution, IntegerRowsMatchNumpyAtEdgesAndTails) {
    // The fractions are quarters here, eighths in corner and halves in steep. The taps of plus add
    // up to 1: 2 - 4 * 0.25.
    const KernelSpec plus{3, 3, 1, 1, {0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0}};
    const KernelSpec corner{3, 2, 2, 1, {0.5, -0.75, 0.125, 1, -0.0, 0.125}};
    // One column, anchored at its top row. For 8-bit samples the sum runs from -127 * 255 = -32385
    // to 128.5 * 255 = 32767.5, far past both ends of the output range.
    const KernelSpec steep{1, 3, 0, 0, {-96, 128.5, -31}};
    struct Case {
        KernelSpec kernel;
        Road road;
        std::uint64_t w, h;
        std::uint16_t channels;
        Options options;
    };
    // In the 1x1 picture the nine taps of plus read the same pixel, so its value comes back
    // unchanged. Channels multiply the row length: 11 RGB pixels make 33 samples and 49 make 147,
    // so the tails differ from what the pixel width suggests.
    const Case cases[] = {
        {plus, Road::general, 1, 1, 1, {}},
        {plus, Road::symmetric, 2, 3, 3, {false, true}},
        {plus, Road::general, 31, 2, 1, {true, false}},
        {sharpen, Road::symmetric, 33, 4, 1, {true, true}},
        {corner, Road::general, 11, 5, 3, {}},
        {corner, Road::general, 17, 3, 1, {true, true}},
        {steep, Road::general, 48, 4, 1, {true, false}},
        {steep, Road::general, 49, 3, 3, {false, true}},
    };
    unsigned seed = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernel.text() + " on " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const Picture p = filter_test::random_picture(c.w, c.h, 8, c.channels, false, seed++);
        const auto out = filter_test::convolve(p, c.kernel, c.road, c.options);
        ASSERT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(out.bytes, filter_test::reference(p, c.kernel, c.road, c.options));
    }
}

// By hand: the bright pixel gives 9 * 250 - 8 * 100 = 1450, clamped to 255. A neighbour gives 9 *
// 100 - 7 * 100 - 250 = -50, which ends as 0, or as 50 in absolute mode. Pixels that do not touch
// the bright one stay at 100.
TEST(Convolution, WorkedSharpenExample) {
    // Flat 100 with one 250 pixel at (3, 2).
    Picture p = filter_test::random_picture(7, 5, 8, 1, false, 0);
    std::fill(p.samples.begin(), p.samples.end(), 100);
    p.samples[2 * 7 + 3] = 250;
    // The coefficients are whole numbers, so fixed arithmetic loses nothing and both arithmetics
    // must give the same bytes.
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        for (bool absolute : {false, true}) {
            const auto out = filter_test::convolve(p, sharpen, Road::general, {absolute, fixed});
            ASSERT_EQ(out.status, 0u) << out.message;
            ASSERT_EQ(out.bytes.size(), 35u);
            EXPECT_EQ(out.bytes[2 * 7 + 3], 255);
            // The corner's window hangs over the edge; with edge pixels repeated it still sees
            // nine times 100.
            EXPECT_EQ(out.bytes[0], 100);
            EXPECT_EQ(out.bytes[1 * 7 + 2], absolute ? 50 : 0);
            EXPECT_EQ(out.bytes[3 * 7 + 4], absolute ? 50 : 0);
            EXPECT_EQ(out.bytes[4 * 7 + 6], 100);
        }
    }
}

// With a factor of 4, FLT_MAX gives a finite double that is too large for a float, while DBL_MAX
// gives infinity; both must come back as the largest value of the output type, with the sign kept.
TEST(Convolution, FloatingSumsBeyondTheTypeClampToItsLargestValue) {
    Picture f = filter_test::random_picture(6, 3, 32, 1, true, 5);
    Picture d = filter_test::random_picture(6, 3, 64, 1, true, 6);
    for (std::size_t i = 0; i < 18; ++i) {
        const float fv = i % 2 == 0 ? FLT_MAX : -FLT_MAX;
        const double dv = i % 2 == 0 ? DBL_MAX : -DBL_MAX;
        std::memcpy(f.samples.data() + i * 4, &fv, 4);
        std::memcpy(d.samples.data() + i * 8, &dv, 8);
    }
    // Double sums far past the float range, and double sums that become infinite.
    const KernelSpec grow{1, 1, 0, 0, {4.0}};
    for (const Picture* p : {&f, &d}) {
        const auto out = filter_test::convolve(*p, grow, Road::general, {true, true});
        ASSERT_EQ(out.status, 0u) << out.message;
        // The reference is computed with default options although the run had both flags set, so
        // equality shows that neither has an effect on floating samples.
        EXPECT_EQ(out.bytes, filter_test::reference(*p, grow, Road::general, {}));
        EXPECT_EQ(out.bytes, p->samples);  // +-largest again, absolute and fixed ignored
    }
}

TEST(SymmetricConvolution, AgreesWithTheGeneralOperation) {
    struct Case {
        const char* name;
        KernelSpec kernel;
    };
    // The list covers mirroring along both axes and along one. A kernel one tap wide or high
    // counts as mirrored along that side, which is why the uneven 0.3, 0.5, -0.2 passes. The case
    // anchored at column 0 shows that the anchor need not be central along an axis that is not
    // mirrored.
    const Case cases[] = {
        {"3x3 both",
         {3, 3, 1, 1, {0.0625, 0.125, 0.0625, 0.125, 0.25, 0.125, 0.0625, 0.125, 0.0625}}},
        {"3x3 sharpen", sharpen},
        {"5x1", {5, 1, 2, 0, {-0.5, 1.25, 3.0, 1.25, -0.5}}},
        {"1x5", {1, 5, 0, 2, {0.1, 0.2, 0.4, 0.2, 0.1}}},
        {"x only", {3, 3, 1, 1, {1, 2, 1, 0.5, -3, 0.5, -1, 0.25, -1}}},
        {"y only", {3, 3, 1, 1, {1, 2, 3, 0.5, 8, -0.5, 1, 2, 3}}},
        {"y only, anchor column 0", {3, 3, 0, 1, {1, 2, 3, 4, 5, 6, 1, 2, 3}}},
        {"width 1, not mirrored", {1, 3, 0, 1, {0.3, 0.5, -0.2}}},
        {"height 1, not mirrored", {3, 1, 1, 0, {0.3, 0.5, -0.2}}},
        {"5x5 both", {5, 5, 2, 2, {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, -60,
                                   6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1}}},
    };
    const Sample samples[] = {{8, 3, false}, {16, 1, false}, {32, 1, true}};
    unsigned seed = 40;
    for (const Case& c : cases) {
        for (const Sample& s : samples) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << " bits " << s.bits << " x" << s.channels);
            const Picture p =
                filter_test::random_picture(23, 9, s.bits, s.channels, s.floating, seed++);
            // Double sums in the mirrored order against numpy; fixed sums are exact, so the
            // general operation's must come out bit for bit.
            const auto sym = filter_test::convolve(p, c.kernel, Road::symmetric, {});
            ASSERT_EQ(sym.status, 0u) << sym.message;
            EXPECT_EQ(sym.bytes, filter_test::reference(p, c.kernel, Road::symmetric, {}));
            // Floating samples ignore the fixed flag, and double sums added in another order may
            // differ in the last bit, so the two roads are not compared for them.
            if (!s.floating) {
                const Options fixed{true, true};
                const auto sym_fixed = filter_test::convolve(p, c.kernel, Road::symmetric, fixed);
                ASSERT_EQ(sym_fixed.status, 0u) << sym_fixed.message;
                EXPECT_EQ(sym_fixed.bytes,
                          filter_test::convolve(p, c.kernel, Road::general, fixed).bytes);
            }
        }
    }
}

// In fixed arithmetic 0.1 and 0.10000001 become 1677721.6 and 1677721.77, both cut to 1677721, so
// close is exactly mirrored there. In double they stay apart.
TEST(SymmetricConvolution, ToleranceDependsOnTheArithmetic) {
    const KernelSpec close{3, 1, 1, 0, {0.1, 0.5, 0.10000001}};
    // 2^-55 is two steps of the last bit of 0.1, whose neighbouring doubles are 2^-56 apart.
    const KernelSpec within{3, 1, 1, 0, {0.1, 0.5, 0.1 + 0x1p-55}};
    const Picture p = filter_test::random_picture(9, 4, 8, 1, false, 2);
    // Height 1 counts as mirrored top to bottom, so only the x test decides the routine; the
    // fixed results show which coefficients were used.
    const auto fixed = filter_test::convolve(p, close, Road::symmetric, {false, true});
    ASSERT_EQ(fixed.status, 0u) << fixed.message;
    const KernelSpec left{3, 1, 1, 0, {0.1, 0.5, 0.1}};
    EXPECT_EQ(fixed.bytes, filter_test::convolve(p, left, Road::general, {false, true}).bytes);
    const auto dbl = filter_test::convolve(p, close, Road::symmetric, {});
    ASSERT_EQ(dbl.status, 0u) << dbl.message;
    EXPECT_EQ(dbl.bytes, filter_test::reference(p, close, Road::symmetric, {}));
    const auto near = filter_test::convolve(p, within, Road::symmetric, {});
    EXPECT_EQ(near.bytes, filter_test::reference(p, left, Road::symmetric, {}));
    // Neither direction: 0.1 and 0.10000001 differ in double, a 3 x 3 needs one axis.
    const KernelSpec no_axis{3, 3, 1, 1, {0.1, 0, 0.10000001, 0, 1, 0, 0.2, 0, 0.2}};
    // Left and right differ in the first row, and the first row's 0.1 differs from the third row's
    // 0.2, so double finds no axis.
    EXPECT_EQ(filter_test::convolve(p, no_axis, Road::symmetric, {}).status,
              KEL_ERROR_INVALID_PARAM);
    // After conversion the first row is 1677721, 0, 1677721, so the left-to-right axis holds and
    // the kernel is accepted.
    EXPECT_EQ(filter_test::convolve(p, no_axis, Road::symmetric, {false, true}).status, 0u);
}

// Kinds of input for the refusal cases; none stands for a null previous engine. With gray8 and
// float32 it is the kernel that gets refused.
enum class Source { gray8, signed16, bit1, bit4, u32, palette, run_length, none, float32 };

KEL_Engine* make_source(Job& job, Source s) {
    Picture p = filter_test::random_picture(8, 4, 8, 1, false, 9);
    switch (s) {
        case Source::none:
            return nullptr;
        case Source::signed16:
            p = crop_test::random_picture(8, 4, 16, 1, KEL_DataType::s_integer_id, 1);
            break;
        case Source::bit1:
            p = crop_test::random_picture(8, 4, 1, 1, KEL_DataType::u_integer_id, 1);
            break;
        case Source::bit4:
            p = crop_test::random_picture(8, 4, 4, 1, KEL_DataType::u_integer_id, 1);
            break;
        case Source::u32:
            p = crop_test::random_picture(8, 4, 32, 1, KEL_DataType::u_integer_id, 1);
            break;
        case Source::float32:
            p = filter_test::random_picture(8, 4, 32, 1, true, 1);
            break;
        case Source::run_length:
            p = crop_test::run_length_picture(8, 2, {{1, 3}, {}});
            break;
        // The palette is put on the header by hand, so this case reads through KEL_ReadByteArray
        // and returns instead of going on to crop_test::source().
        case Source::palette: {
            KEL_Header header(job);
            p.describe(header);
            codec_test::two_entry_palette(header);
            return KEL_ReadByteArray(job).engine(header, p.samples.data(), p.samples.size(),
                                                 nullptr);
        }
        case Source::gray8:
            break;
    }
    return crop_test::source(job, p);
}

TEST(Convolution, RefusalsRecordTheirStatusAndLeaveNothingBehind) {
    const unsigned invalid = KEL_ERROR_INVALID_PARAM;
    const unsigned unsupported = KEL_ERROR_NOT_SUPPORTED;
    // The recorded message tells which stage refused: the names ending in engine() belong to the
    // operation, before an engine is accepted, and those ending in initiate() to the engine. The
    // strings must match the names passed in the source files letter for letter.
    const char* const op = "KEL_Convolution::engine()";
    const char* const engine = "KEL_Convolution8xNbitsEngine::initiate()";
    const char* const sym_op = "KEL_SymmetricConvolution8xNBits::engine()";
    const char* const sym_engine = "KEL_SymmetricConvolution8xNBitsEngine::initiate()";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const KernelSpec nan_kernel{3, 1, 1, 0, {1, nan, 1}};
    struct Case {
        const char* name;
        Source source;
        KernelSpec kernel;
        Road road;
        Options options;
        unsigned code;
        const char* message;
    };
    // Some limits in numbers: 2^40 becomes 2^64 when converted, so the operation refuses it. 2^30
    // becomes 2^54, which fits, but three taps times 255 give 765 * 2^54, past 2^63 = 512 * 2^54,
    // so the engine refuses; two taps would stay at 510 * 2^54. In double, 1e308 * 255 is
    // infinite, and adding infinities of opposite sign gives NaN. A signed source is stopped by
    // the general operation itself, which asks for strict types, but by the engine on the
    // symmetric road.
    const Case cases[] = {
        {"null previous", Source::none, sharpen, Road::general, {}, invalid, op},
        {"null previous, symmetric", Source::none, sharpen, Road::symmetric, {}, invalid, sym_op},
        {"signed source", Source::signed16, sharpen, Road::general, {}, unsupported, op},
        {"signed source, fixed",
         Source::signed16,
         sharpen,
         Road::general,
         {false, true},
         unsupported,
         op},
        {"signed source, symmetric",
         Source::signed16,
         sharpen,
         Road::symmetric,
         {},
         unsupported,
         sym_engine},
        {"1-bit", Source::bit1, sharpen, Road::general, {}, unsupported, engine},
        {"4-bit, fixed", Source::bit4, sharpen, Road::general, {false, true}, unsupported, engine},
        {"32-bit unsigned", Source::u32, sharpen, Road::symmetric, {}, unsupported, sym_engine},
        {"palette", Source::palette, sharpen, Road::general, {}, unsupported, engine},
        {"palette, symmetric",
         Source::palette,
         sharpen,
         Road::symmetric,
         {},
         unsupported,
         sym_engine},
        {"run-length", Source::run_length, sharpen, Road::general, {}, unsupported, engine},
        {"center_x = width",
         Source::gray8,
         {3, 3, 3, 1, sharpen.values},
         Road::general,
         {},
         invalid,
         engine},
        {"center_y = height",
         Source::gray8,
         {3, 3, 1, 3, sharpen.values},
         Road::symmetric,
         {},
         invalid,
         sym_engine},
        {"no coefficients", Source::gray8, {3, 3, 1, 1, {}}, Road::general, {}, invalid, engine},
        {"2x2",
         Source::gray8,
         {2, 2, 1, 1, {1, 1, 1, 1}},
         Road::symmetric,
         {},
         invalid,
         sym_engine},
        {"4x4",
         Source::gray8,
         {4, 4, 2, 2, std::vector<double>(16, 1.0)},
         Road::symmetric,
         {false, true},
         invalid,
         sym_engine},
        {"3x3 centre (0, 0)",
         Source::gray8,
         {3, 3, 0, 0, std::vector<double>(9, 1.0)},
         Road::symmetric,
         {},
         invalid,
         sym_engine},
        {"NaN, fixed", Source::gray8, nan_kernel, Road::general, {false, true}, invalid, op},
        {"NaN, fixed, symmetric",
         Source::gray8,
         nan_kernel,
         Road::symmetric,
         {false, true},
         invalid,
         sym_op},
        {"past 64 bits, fixed",
         Source::gray8,
         {1, 1, 0, 0, {0x1p40}},
         Road::general,
         {false, true},
         invalid,
         op},
        {"fixed sum past 64 bits",
         Source::gray8,
         {3, 1, 1, 0, {0x1p30, 0x1p30, 0x1p30}},
         Road::general,
         {false, true},
         invalid,
         engine},
        {"fixed sum past 64 bits, symmetric",
         Source::gray8,
         {3, 1, 1, 0, {0x1p30, 0x1p30, 0x1p30}},
         Road::symmetric,
         {false, true},
         invalid,
         sym_engine},
        {"NaN, double", Source::gray8, nan_kernel, Road::general, {}, invalid, engine},
        {"infinity, floating",
         Source::float32,
         {1, 1, 0, 0, {inf}},
         Road::general,
         {},
         invalid,
         engine},
        {"NaN, double, symmetric",
         Source::gray8,
         nan_kernel,
         Road::symmetric,
         {},
         invalid,
         sym_engine},
        {"inf - inf, double",
         Source::gray8,
         {3, 1, 1, 0, {1e308, -1e308, 1e308}},
         Road::general,
         {},
         invalid,
         engine},
        {"inf - inf, symmetric",
         Source::gray8,
         {3, 1, 1, 0, {1e308, -1e308, 1e308}},
         Road::symmetric,
         {},
         invalid,
         sym_engine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Engine* in = make_source(job, c.source);
        // A null is expected for Source::none alone; elsewhere it would mean that the source
        // failed to build, not that the operation refused it.
        ASSERT_TRUE(in != nullptr || c.source == Source::none);
        KEL_Kernel<double> kernel(job);
        filter_test::fill(kernel, c.kernel);
        // Counted after the source and kernel exist, so the comparison below sees just what
        // engine() leaves allocated.
        const long blocks = job.memory_manager().live_blocks();
        KEL_Engine* out =
            c.road == Road::general
                ? KEL_Convolution(job).engine(in, kernel, c.options.absolute, c.options.use_fixed)
                : KEL_SymmetricConvolution(job).engine(in, kernel, c.options.absolute,
                                                       c.options.use_fixed);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.message);
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
    }
}

TEST(Convolution, KernelValuesAndTheirConversion) {
    Job job;
    KEL_Kernel<double> kernel(job);
    kernel.width = 3;
    kernel.height = 1;
    EXPECT_FALSE(kernel.value(nullptr));
    const double values[3] = {0.1, -0.1, 2.5};
    ASSERT_TRUE(kernel.value(values));
    KEL_Kernel<KEL_FixedRealImpl<long, 24ul>> fixed(job);
    ASSERT_TRUE(KEL_Convolution(job).remake_kernel(kernel, fixed));
    EXPECT_EQ(fixed.width, 3u);
    // 0.1 * 2^24 = 1677721.6 loses its fraction. The negative value goes to -1677721, toward zero;
    // rounding down would give -1677722. 2.5 is exact.
    EXPECT_EQ(fixed.coefficients[0].raw(), 1677721);
    EXPECT_EQ(fixed.coefficients[1].raw(), -1677721);
    EXPECT_EQ(fixed.coefficients[2].raw(), 41943040);
    // Still 0, so the null handed to value() earlier was refused without recording a status.
    EXPECT_EQ(job.status().ext_code(), 0u);
    // width x height x 8 bytes past 64 bits fails like a failed allocation.
    kernel.width = 1ull << 62;
    // 2^62 * 2 = 2^63 elements still fit in 64 bits; the factor of 8 bytes takes the size to 2^66.
    kernel.height = 2;
    EXPECT_FALSE(kernel.value(values));
    // The three values set earlier are gone too: a failed value() leaves the pointer null.
    EXPECT_EQ(kernel.coefficients, nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
}

// Repeats the whole job with allocations made to fail. A run may end in the right bytes or in the
// memory status, and afterwards no more blocks may be live than in a new job.
TEST(Convolution, EveryAllocationFailureEndsCleanly) {
    const Picture p = filter_test::random_picture(30, 7, 8, 3, false, 11);
    for (Road road : {Road::general, Road::symmetric}) {
        for (bool fixed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (road == Road::general) << fixed);
            const auto expected = filter_test::convolve(p, sharpen, road, {false, fixed});
            ASSERT_EQ(expected.status, 0u);
            long baseline = 0;
            {
                Job fresh;
                baseline = fresh.memory_manager().live_blocks();
            }
            const unsigned long allocations =
                testing::for_each_allocation_failure([&](unsigned long n) {
                    SCOPED_TRACE(n);
                    Job job;
                    KEL_Engine* in = crop_test::source(job, p);
                    KEL_Engine* last = nullptr;
                    // Building the source may be what fails; last then stays null and drain() has
                    // to cope with that.
                    if (in != nullptr) {
                        KEL_Kernel<double> kernel(job);
                        filter_test::fill(kernel, sharpen);
                        last = road == Road::general
                                   ? KEL_Convolution(job).engine(in, kernel, false, fixed)
                                   : KEL_SymmetricConvolution(job).engine(in, kernel, false, fixed);
                    }
                    const auto out = crop_test::drain(job, last);
                    // Success is allowed with an allocation failing, but the output must then be
                    // complete.
                    if (out.status == 0) {
                        EXPECT_EQ(out.bytes, expected.bytes);
                    } else {
                        EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY);
                    }
                    job.clear();
                    // At most, not equal, as a run cut short may hold fewer blocks than a complete
                    // new job.
                    EXPECT_LE(job.memory_manager().live_blocks(), baseline);
                });
            // Guards against a loop that passes because next to nothing was made to fail.
            EXPECT_GT(allocations, 5u);
        }
    }
}

}  // namespace
}  // namespace kel
