// Cubic convolution on rows: the double engine against OpenCV's INTER_CUBIC, the fixed-point
// engine on the documented rows, fixed against double, and the inputs refused.

#include "kel/src/core/scale/public/kel_scalewidthcc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <random>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvrle/testing/kel_recordingdstbuffer.h"
#include "kel/src/core/scale/public/kel_scalewidthccengine.h"
#include "kel/src/core/scale/testing/kel_scalerowpasses.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Runs one pass over tightly packed, interleaved samples and returns its status, message and
// output bytes. The header's bit depth and data type both come from T, so the sample vector alone
// decides which engine type is exercised.
template <class T>
codec_test::Result cubic(std::uint64_t width, std::uint64_t height, std::uint16_t channels,
                         const std::vector<T>& samples, unsigned long to, bool fixed, double a) {
    Job job;
    KEL_Header header(job);
    describe(header, width, height, 8 * sizeof(T), channels, data_type_of<T>());
    return run_op<KEL_ScaleWidthCC>(job, header, to_bytes(samples), to, fixed, a);
}

// OpenCV's bicubic (a = -0.75) on floats, the height unchanged, rounded and clamped to T.
template <class T>
std::vector<T> opencv_cubic(std::uint64_t width, std::uint64_t height, int channels,
                            const std::vector<T>& samples, unsigned long to) {
    cv::Mat in(static_cast<int>(height), static_cast<int>(width), CV_32FC(channels));
    // A newly allocated Mat is continuous, so indexing from row 0 runs on through every row and
    // channel in the order of the samples vector.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        in.ptr<float>()[i] = samples[i];
    }
    cv::Mat out;
    cv::resize(in, out, cv::Size(static_cast<int>(to), static_cast<int>(height)), 0, 0,
               cv::INTER_CUBIC);
    // total() counts pixels, not channel values, hence the factor channels.
    std::vector<T> result(out.total() * channels);
    for (std::size_t i = 0; i < result.size(); ++i) {
        // Cubic weights can be negative, so results may overshoot the range of T. Clamping has to
        // come before the cast, because converting an out-of-range double to an integer type is
        // undefined.
        const double v = std::round(out.ptr<float>()[i]);
        result[i] = static_cast<T>(
            std::clamp<double>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    return result;
}

// Sweeps channel counts and both enlarging and reducing widths, one-pixel rows included, and
// bounds the largest difference of each combination. The ASSERT macros return from this function
// only, so a fatal failure ends the sweep for one sample type and the next type still runs.
template <class T>
void expect_near_opencv(std::mt19937& rng) {
    cv::setNumThreads(1);
    for (std::uint16_t channels : {1, 3, 4, 5}) {
        for (std::uint64_t width : {1, 2, 3, 7, 64, 1000}) {
            for (unsigned long to : {1ul, 2ul, 5ul, 13ul, 100ul, 1501ul}) {
                // An equal width creates no pass at all, since engine() then returns its source.
                // That case has its own test below.
                if (to == width) {
                    continue;
                }
                SCOPED_TRACE(::testing::Message() << sizeof(T) << " bytes, " << channels
                                                  << " channels, " << width << " -> " << to);
                const std::uint64_t height = 3;
                const std::vector<T> samples = random_samples<T>(width * height * channels, rng);
                // The coefficient must be OpenCV's -0.75 here. The other tests pass -1.0, which
                // gives a different kernel and could not be compared with INTER_CUBIC.
                const codec_test::Result got =
                    cubic(width, height, channels, samples, to, false, -0.75);
                ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
                const std::vector<T> ours = from_bytes<T>(got.bytes);
                const std::vector<T> theirs = opencv_cubic(width, height, channels, samples, to);
                // Both vectors are indexed with the same i below, so their lengths have to agree
                // first.
                ASSERT_EQ(ours.size(), theirs.size());
                int worst = 0;
                for (std::size_t i = 0; i < ours.size(); ++i) {
                    // The braces allow only conversions to int that lose nothing, so the
                    // subtraction is done in int and cannot wrap for 8-bit or 16-bit samples.
                    worst = std::max(worst, std::abs(int{ours[i]} - int{theirs[i]}));
                }
                // OpenCV keeps source positions in float: past 512 pixels their 2^-15 error
                // moves a 16-bit result by up to about 5.
                EXPECT_LE(worst, sizeof(T) == 2 && width > 512 ? 6 : 1);
            }
        }
    }
}

// The generic lambda receives a tag object whose nested type is the sample type. One generator
// with a fixed seed runs on through all types, so a failing combination comes back on the next
// run.
TEST(ScaleWidthCC, DoubleEngineMatchesOpenCV) {
    std::mt19937 rng(202);
    for_each_integer_sample(
        [&rng](auto type) { expect_near_opencv<typename decltype(type)::type>(rng); });
}

// Output 1 of the first row lies at (1 + 0.5) / 2 - 0.5 = 0.25. With a = -1 the two right-hand
// taps weigh 0.296875 and -0.046875, together 0.25, giving 63.75 and so 64. Output 0 lies at
// -0.25, where the only tap on 255 weighs -0.140625; the result of about -36 is clamped to 0.
// Output 3 overshoots to about 291 and is clamped to 255.
TEST(ScaleWidthCC, FixedPointOnDocumentedRows) {
    EXPECT_EQ(
        from_bytes<unsigned char>(cubic<unsigned char>(2, 1, 1, {0, 255}, 4, true, -1.0).bytes),
        (std::vector<unsigned char>{0, 64, 191, 255}));
    // The same row shifted down by 128: -128 + 63.75 = -64.25 gives -64, and -128 + 191.25 = 63.25
    // gives 63. The ends are clamped at the signed limits.
    EXPECT_EQ(from_bytes<char>(cubic<char>(2, 1, 1, {-128, 127}, 4, true, -1.0).bytes),
              (std::vector<char>{-128, -64, 63, 127}));
    // The kernel is not stretched: each output takes input pixels 2-5 and 10-13 only.
    std::vector<unsigned char> ramp(16);
    // On a linear ramp the result can be read off the position: the outputs lie at 0.5 * 8 - 0.5 =
    // 3.5 and 1.5 * 8 - 0.5 = 11.5, so they must be 35 and 115.
    for (int x = 0; x < 16; ++x) {
        ramp[x] = static_cast<unsigned char>(10 * x);
    }
    EXPECT_EQ(from_bytes<unsigned char>(cubic(16, 1, 1, ramp, 2, true, -1.0).bytes),
              (std::vector<unsigned char>{35, 115}));
    // Pixels 1, 6, 9 and 14 adjoin the two groups of taps. Unchanged outputs after overwriting
    // them show that no tap reaches further, as a kernel widened for reduction would.
    ramp[0] = ramp[1] = ramp[6] = ramp[9] = ramp[14] = ramp[15] = 250;
    EXPECT_EQ(from_bytes<unsigned char>(cubic(16, 1, 1, ramp, 2, true, -1.0).bytes),
              (std::vector<unsigned char>{35, 115}));
}

// A constant row comes out unchanged only if the rounded fixed-point weights of each output still
// add up to exactly one. The large 16-bit value -30001 makes even a small error in that sum
// visible.
TEST(ScaleWidthCC, ConstantRowsStayConstantInFixedPoint) {
    for (std::uint64_t width : {2, 7, 33}) {
        for (unsigned long to : {1ul, 3ul, 5ul, 13ul, 100ul, 777ul}) {
            SCOPED_TRACE(::testing::Message() << width << " -> " << to);
            // The vector holds width * 6 samples for 2 rows of 3 channels, so the expected output
            // has to * 6.
            const auto got8 = from_bytes<unsigned char>(
                cubic(width, 2, 3, std::vector<unsigned char>(width * 6, 201), to, true, -1.0)
                    .bytes);
            EXPECT_EQ(got8, std::vector<unsigned char>(to * 6, 201));
            const auto got16 = from_bytes<short>(
                cubic(width, 1, 1, std::vector<short>(width, -30001), to, true, -1.0).bytes);
            EXPECT_EQ(got16, std::vector<short>(to, -30001));
        }
    }
}

// Runs the same samples through both arithmetics with the same coefficient. Random samples reach
// the overshoot and clamping paths that constant rows miss.
template <class T>
void expect_fixed_near_double(std::mt19937& rng) {
    for (std::uint64_t width : {2, 9, 250}) {
        for (unsigned long to : {3ul, 7ul, 100ul, 613ul}) {
            SCOPED_TRACE(::testing::Message() << sizeof(T) << " bytes, " << width << " -> " << to);
            const std::vector<T> samples = random_samples<T>(width * 3 * 2, rng);
            const auto fixed = from_bytes<T>(cubic(width, 2, 3, samples, to, true, -1.0).bytes);
            const auto plain = from_bytes<T>(cubic(width, 2, 3, samples, to, false, -1.0).bytes);
            ASSERT_EQ(fixed.size(), plain.size());
            // Checked against the expected count as well, since two failed runs would both return
            // no bytes and compare as equal.
            ASSERT_EQ(fixed.size(), to * 6);
            for (std::size_t i = 0; i < fixed.size(); ++i) {
                ASSERT_LE(std::abs(int{fixed[i]} - int{plain[i]}), 1) << i;
            }
        }
    }
}

TEST(ScaleWidthCC, FixedAndDoubleDifferByAtMostOne) {
    std::mt19937 rng(5202);
    for_each_integer_sample(
        [&rng](auto type) { expect_fixed_near_double<typename decltype(type)::type>(rng); });
}

// With a single input pixel every tap falls on that pixel, so each row repeats its own value: five
// times 7, then five times 60000. The second half compares pointers, because an unchanged width
// must add no engine to the chain.
TEST(ScaleWidthCC, OnePixelRowsAreReplicatedAndSameWidthGivesTheSource) {
    const auto got =
        from_bytes<unsigned short>(cubic<unsigned short>(1, 2, 1, {7, 60000}, 5, true, -1.0).bytes);
    EXPECT_EQ(got, (std::vector<unsigned short>{7, 7, 7, 7, 7, 60000, 60000, 60000, 60000, 60000}));
    Job job;
    KEL_Header header(job);
    describe(header, 4, 1, 8, 1);
    const Bytes row(4);
    KEL_Engine* src = KEL_ReadByteArray(job).engine(header, row.data(), row.size(), nullptr);
    EXPECT_EQ(KEL_ScaleWidthCC(job).engine(src, 4, true, -1.0), src);
}

// The text column records which stage refuses the input. Depth, data type and encoding are
// rejected while the engine is being chosen, whereas a palette gets past that and is rejected by
// the engine's initiate().
TEST(ScaleWidthCC, RefusedInputs) {
    const struct {
        const char* name;
        std::uint16_t bits;
        const KEL_DataType* type;
        const KEL_EncodeType* code;
        bool palette;
        const char* text;
    } cases[] = {
        {"1-bit", 1, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), false,
         "KEL_ScaleWidthCC::engine()"},
        {"32-bit", 32, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), false,
         "KEL_ScaleWidthCC::engine()"},
        {"floating point", 32, KEL_DataType::floating_id, KEL_EncodeType::raw(), false,
         "KEL_ScaleWidthCC::engine()"},
        {"run-length", 1, KEL_DataType::u_integer_id, KEL_EncodeType::qv_rle(), false,
         "KEL_ScaleWidthCC::engine()"},
        {"palette", 8, KEL_DataType::u_integer_id, KEL_EncodeType::raw(), true,
         "KEL_ScaleWidthCCEngine::initiate()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, 4, 1, c.bits, 1, c.type, c.code);
        if (c.palette) {
            add_palette(header, 4);
        }
        // Sixteen bytes cover the largest case, four 32-bit pixels, and the target width 9 differs
        // from the source width 4, so the shortcut for equal widths cannot hide a refusal.
        const codec_test::Result got =
            run_op<KEL_ScaleWidthCC>(job, header, Bytes(16), 9ul, true, -1.0);
        EXPECT_EQ(got.status, KEL_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(got.message, c.text);
        EXPECT_TRUE(got.bytes.empty());
    }
    Job job;
    // A null source is a caller's error and reports INVALID_PARAM, not the NOT_SUPPORTED of the
    // formats above.
    EXPECT_EQ(KEL_ScaleWidthCC(job).engine(nullptr, 4, false, -1.0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthCC::engine()");
}

using FixedU8 = KEL_ScaleWidthCCEngine<unsigned char, Fixed>;

TEST(ScaleWidthCCEngine, PaddedRowsBeyond32BitIndexesAreRefused) {
    // (W + 4) x CH samples must have 32-bit indexes.
    const struct {
        std::uint64_t width;
        std::uint16_t channels;
        bool ok;
    } cases[] = {{(1ull << 30) - 4, 4, false}, {(1ull << 32) - 4, 1, false}, {1000, 4, true}};
    // The first two cases miss the limit by one sample: (2^30 - 4 + 4) * 4 and (2^32 - 4 + 4) * 1
    // are both 2^32. The third gives 1004 * 4 = 4016. Only initiate() is run, so the source needs
    // no rows even for these widths.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Job job;
        KEL_Header header(job);
        describe(header, c.width, 1, 8, c.channels);
        RowSource src(job, {});
        testing::RecordingDstBuffer dst(job, 1);
        bool ok = false;
        auto* engine = initiated<FixedU8>(job, header, src, dst, ok, 2ul, -1.0,
                                          static_cast<unsigned short>(0));
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
            EXPECT_STREQ(job.status().message(), "KEL_ScaleWidthCCEngine::initiate()");
            EXPECT_STREQ(job.status().file_name(), "kel_scalewidthccengine.cpp");
        }
        // The engine is handed back whether or not initiate() succeeded, so it is destroyed in
        // both cases.
        engine->destroy();
    }
}

// The last argument, 7, limits signed output to -64 to 63. The source bytes are -128 and 127,
// whose full-range result -128, -64, 63, 127 therefore becomes -64, -64, 63, 63.
TEST(ScaleWidthCCEngine, ValidBitsNarrowTheClampRangeAndAnEndedSourceWritesNothing) {
    Job job;
    KEL_Header header(job);
    describe(header, 2, 1, 8, 1, KEL_DataType::s_integer_id);
    RowSource src(job, {0x80, 0x7F});
    testing::RecordingDstBuffer dst(job, 1);
    bool ok = false;
    auto* engine = initiated<KEL_ScaleWidthCCEngine<char, Fixed>>(
        job, header, src, dst, ok, 4ul, -1.0, static_cast<unsigned short>(7));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(engine->execute());
    EXPECT_EQ(from_bytes<char>(dst.bytes), (std::vector<char>{-64, -64, 63, 63}));
    // The source held a single row, so the second call must fail and the count of released output
    // rows must stay at one.
    EXPECT_FALSE(engine->execute());
    EXPECT_EQ(dst.releases.size(), 1u);
    engine->destroy();
}

}  // namespace
}  // namespace kel
