// Linear-interpolation and pixel-coverage rows: both arithmetics against OpenCV (INTER_LINEAR
// on floats, INTER_AREA on doubles), fixed point against double, the unrolled channel loops
// against the general one, and the documented rows exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <random>

#include "kel/src/core/scale/testing/kel_scalerowpasses.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// OpenCV with the height unchanged, one channel at a time (its coverage resize takes at most
// four), rounded and clamped to T.
template <class T>
std::vector<T> opencv_rows(std::uint64_t width, std::uint64_t height, int channels,
                           const std::vector<T>& samples, unsigned long to, bool linear) {
    // Each channel is gathered into a plane, resized and scattered back to its place in the
    // interleaved result.
    std::vector<T> result(to * height * channels);
    for (int c = 0; c < channels; ++c) {
        cv::Mat in(static_cast<int>(height), static_cast<int>(width), CV_64FC1);
        for (std::size_t i = 0; i < width * height; ++i) {
            in.ptr<double>()[i] = samples[i * channels + c];
        }
        if (linear) {
            // Samples of 8 or 16 bits are exact in float as well, so the conversion itself adds no
            // error.
            in.convertTo(in, CV_32FC1);
        }
        cv::Mat out;
        cv::resize(in, out, cv::Size(static_cast<int>(to), static_cast<int>(height)), 0, 0,
                   linear ? cv::INTER_LINEAR : cv::INTER_AREA);
        out.convertTo(out, CV_64FC1);
        for (std::size_t i = 0; i < to * height; ++i) {
            // std::round takes halves away from zero, as the linear rows below expect: 3.5 gives 4
            // and -3.5 gives -4. The clamp keeps the cast to T in range.
            const double v = std::round(out.ptr<double>()[i]);
            result[i * channels + c] = static_cast<T>(std::clamp<double>(
                v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
    }
    return result;
}

template <class T>
int worst_difference(const std::vector<T>& a, const std::vector<T>& b) {
    // A size mismatch is reported here, while the loop stops at the shorter vector so that it
    // stays in bounds.
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // The difference is taken in int; in T it could wrap, as 0 - 255 does in a byte.
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return worst;
}

// Widths up and down: one pixel out, N - 1 to N, odd sizes, whole and broken ratios.
constexpr struct {
    std::uint64_t from;
    unsigned long to;
} kWidths[] = {{1, 6},   {2, 3},   {3, 4},   {4, 10},   {5, 2},     {7, 3},     {9, 10}, {13, 5},
               {30, 10}, {31, 93}, {64, 63}, {100, 37}, {999, 640}, {640, 999}, {2, 1},  {17, 1}};

template <class T>
void expect_near_opencv(std::mt19937& rng) {
    cv::setNumThreads(1);
    // Five channels stand for the counts without an unrolled loop, and exceed the four that
    // OpenCV's coverage resize takes.
    for (std::uint16_t channels : {1, 3, 4, 5}) {
        for (const auto& w : kWidths) {
            const std::uint64_t height = 3;
            // The generator is shared by all the cases, so adding or moving one changes the
            // samples of those after it.
            const std::vector<T> samples = random_samples<T>(w.from * height * channels, rng);
            for (RowPass pass : {RowPass::li, RowPass::pp}) {
                const bool linear = pass == RowPass::li;
                const std::vector<T> theirs =
                    opencv_rows(w.from, height, channels, samples, w.to, linear);
                // OpenCV's linear resize keeps source positions in float: past 512 pixels
                // their error moves a 16-bit result by up to 2.
                const int tolerance = linear && sizeof(T) == 2 && w.from > 512 ? 2 : 1;
                std::vector<T> ours[2];
                for (bool fixed : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << sizeof(T) << " bytes " << (std::is_signed_v<T> ? "signed" : "")
                                 << ", " << channels << " channels, " << w.from << " -> " << w.to
                                 << (linear ? " linear" : " coverage") << (fixed ? " fixed" : ""));
                    const codec_test::Result got =
                        row_pass(pass, w.from, height, channels, samples, w.to, fixed);
                    ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
                    // The flag doubles as the index: ours[0] holds the double result, ours[1] the
                    // fixed-point one.
                    ours[fixed] = from_bytes<T>(got.bytes);
                    EXPECT_LE(worst_difference(ours[fixed], theirs), tolerance);
                }
                // Being within the tolerance of OpenCV would still let the two arithmetics lie on
                // opposite sides of it, so they are compared directly too.
                EXPECT_LE(worst_difference(ours[0], ours[1]), 1);
            }
        }
    }
}

TEST(ScaleWidthLIPP, BothArithmeticsMatchOpenCVAndEachOther) {
    std::mt19937 rng(5203);
    // The argument is a tag whose nested type is the sample type; its value is not used.
    for_each_integer_sample(
        [&rng](auto type) { expect_near_opencv<typename decltype(type)::type>(rng); });
}

// Channel c of an interleaved image, as an image of its own.
template <class T>
std::vector<T> channel_of(const std::vector<T>& samples, std::uint16_t channels, std::uint16_t c) {
    // With three channels, channel 1 of 1 2 3 4 5 6 is 2 5.
    std::vector<T> plane;
    for (std::size_t i = c; i < samples.size(); i += channels) {
        plane.push_back(samples[i]);
    }
    return plane;
}

template <class T>
void expect_channels_independent(std::mt19937& rng) {
    // Scaling an interleaved image must give, channel by channel, exactly what scaling each
    // channel as a one-channel image gives. No tolerance applies, since both runs use the same
    // arithmetic and differ only in the loop taken.
    const struct {
        RowPass pass;
        std::uint64_t from;
        unsigned long to;
    } cases[] = {{RowPass::li, 37, 90},  {RowPass::li, 90, 37},   {RowPass::ppe, 37, 90},
                 {RowPass::ppr, 90, 37}, {RowPass::ppr, 1000, 7}, {RowPass::iar, 90, 2},
                 {RowPass::iar, 90, 3},  {RowPass::iar, 91, 4},   {RowPass::iar, 90, 9}};
    for (std::uint16_t channels : {3, 4, 5}) {
        for (const auto& c : cases) {
            for (bool fixed : {false, true}) {
                // The case number printed is the position in the table above, counted from 0.
                SCOPED_TRACE(::testing::Message()
                             << sizeof(T) << " bytes, " << channels << " channels, case "
                             << (&c - cases) << (fixed ? " fixed" : ""));
                // Two rows, so that a wrong step from one row to the next would show as well.
                const std::vector<T> samples = random_samples<T>(c.from * 2 * channels, rng);
                const auto whole = from_bytes<T>(
                    row_pass(c.pass, c.from, 2, channels, samples, c.to, fixed).bytes);
                for (std::uint16_t k = 0; k < channels; ++k) {
                    const auto alone =
                        from_bytes<T>(row_pass(c.pass, c.from, 2, 1,
                                               channel_of(samples, channels, k), c.to, fixed)
                                          .bytes);
                    // A failed run gives no bytes, and two empty results would compare equal.
                    ASSERT_FALSE(alone.empty());
                    EXPECT_EQ(channel_of(whole, channels, k), alone) << "channel " << k;
                }
            }
        }
    }
}

TEST(ScaleWidthLIPP, UnrolledChannelLoopsGiveTheGeneralLoopsValues) {
    std::mt19937 rng(5209);
    for_each_integer_sample(
        [&rng](auto type) { expect_channels_independent<typename decltype(type)::type>(rng); });
}

template <class T>
std::vector<int> scaled_ints(RowPass pass, std::uint64_t width, std::uint16_t channels,
                             const std::vector<int>& in, unsigned long to, bool fixed) {
    // Values travel as int, so that cases of different sample types fit one table; they are
    // narrowed to T here and widened again on return.
    const std::vector<T> samples(in.begin(), in.end());
    const codec_test::Result got = row_pass(pass, width, 1, channels, samples, to, fixed);
    EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
    const std::vector<T> out = from_bytes<T>(got.bytes);
    return std::vector<int>(out.begin(), out.end());
}

TEST(ScaleWidthLIPP, DocumentedRows) {
    // The linear rows follow from the output centres. From 8 to 4 each centre lies midway between
    // two pixels: 10 and 11 give 10.5, rounded to 11, and 0 and 255 give 127.5, rounded to 128.
    // From 9 to 3 the centres fall on pixels 1, 4 and 7, so 20, 50 and 80 come out unblended.
    const struct {
        const char* name;
        RowPass pass;
        // Holds an instance of scaled_ints, which is how a case chooses its sample type.
        std::vector<int> (*scale)(RowPass, std::uint64_t, std::uint16_t, const std::vector<int>&,
                                  unsigned long, bool);
        // The two arithmetics can part at an exact half. From 2 to 3 the middle pixel covers equal
        // shares of 0 and 255, a mean of 127.5: fixed point gives 128 and double 127. With 16-bit
        // samples, 32767.5 becomes 32768 and 32767 in the same way.
        bool fixed;
        std::uint64_t width;
        std::uint16_t channels;
        // Coverage from 3 to 4 makes each output 0.75 source pixels wide. The second spans 0.75 to
        // 1.5, a quarter of pixel 0 and half of pixel 1, so 0 and 90 give 45 / 0.75 = 60.
        unsigned long to;
        // Constant rows check that the weights add up to one: a shortfall could turn 255 into 254,
        // or -128 into -127.
        std::vector<int> in;
        // Reductions divide the covered sum by the span. From 5 to 2 the span is 2.5: (10 + 20 +
        // 15) / 2.5 = 18 and (15 + 40 + 50) / 2.5 = 42. From 7 to 3 it is 7/3, and the second
        // output takes two thirds of a 0, one whole 255 and two thirds of another: 425 / (7/3) =
        // 182.1, so 182.
        std::vector<int> want;
    } cases[] = {
        {"linear halving",
         RowPass::li,
         scaled_ints<unsigned char>,
         true,
         8,
         1,
         4,
         {10, 11, 0, 255, 7, 7, 1, 2},
         {11, 128, 7, 2}},
        {"linear by 3: centres",
         RowPass::li,
         scaled_ints<unsigned char>,
         true,
         9,
         1,
         3,
         {1, 20, 3, 4, 50, 6, 7, 80, 9},
         {20, 50, 80}},
        {"linear doubling",
         RowPass::li,
         scaled_ints<unsigned char>,
         true,
         2,
         1,
         4,
         {40, 200},
         {40, 80, 160, 200}},
        {"linear signed half down", RowPass::li, scaled_ints<char>, true, 2, 1, 1, {-3, -4}, {-4}},
        {"linear signed half up", RowPass::li, scaled_ints<char>, true, 2, 1, 1, {3, 4}, {4}},
        {"linear signed half down, double",
         RowPass::li,
         scaled_ints<char>,
         false,
         2,
         1,
         1,
         {-3, -4},
         {-4}},
        {"linear 255 at any weight",
         RowPass::li,
         scaled_ints<unsigned char>,
         true,
         2,
         1,
         7,
         {255, 255},
         {255, 255, 255, 255, 255, 255, 255}},
        {"coverage doubling",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         true,
         2,
         1,
         4,
         {9, 99},
         {9, 9, 99, 99}},
        {"coverage doubling, double",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         false,
         2,
         1,
         4,
         {9, 99},
         {9, 9, 99, 99}},
        {"coverage tripling",
         RowPass::ppe,
         scaled_ints<unsigned short>,
         false,
         2,
         1,
         6,
         {9, 999},
         {9, 9, 9, 999, 999, 999}},
        {"coverage 3 to 4",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         true,
         3,
         1,
         4,
         {0, 90, 180},
         {0, 60, 120, 180}},
        {"coverage 2 to 5",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         true,
         2,
         1,
         5,
         {0, 255},
         {0, 0, 128, 255, 255}},
        {"coverage 2 to 3, fixed",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         true,
         2,
         1,
         3,
         {0, 255},
         {0, 128, 255}},
        {"coverage 2 to 3, double",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         false,
         2,
         1,
         3,
         {0, 255},
         {0, 127, 255}},
        {"coverage signed 2 to 3",
         RowPass::ppe,
         scaled_ints<char>,
         true,
         2,
         1,
         3,
         {-3, -4},
         {-3, -4, -4}},
        {"coverage 16-bit 2 to 3, fixed",
         RowPass::ppe,
         scaled_ints<unsigned short>,
         true,
         2,
         1,
         3,
         {0, 65535},
         {0, 32768, 65535}},
        {"coverage 16-bit 2 to 3, double",
         RowPass::ppe,
         scaled_ints<unsigned short>,
         false,
         2,
         1,
         3,
         {0, 65535},
         {0, 32767, 65535}},
        {"coverage three channels 2 to 3",
         RowPass::ppe,
         scaled_ints<unsigned char>,
         true,
         2,
         3,
         3,
         {0, 10, 20, 255, 110, 120},
         {0, 10, 20, 128, 60, 70, 255, 110, 120}},
        {"reduction 3 to 2",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         true,
         3,
         1,
         2,
         {0, 255, 255},
         {85, 255}},
        {"reduction 3 to 2, double",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         false,
         3,
         1,
         2,
         {0, 255, 255},
         {85, 255}},
        {"reduction 5 to 2",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         true,
         5,
         1,
         2,
         {10, 20, 30, 40, 50},
         {18, 42}},
        {"reduction 7 to 3",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         true,
         7,
         1,
         3,
         {0, 0, 0, 255, 255, 255, 0},
         {0, 182, 146}},
        {"reduction 5 to 3",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         true,
         5,
         1,
         3,
         {0, 0, 0, 0, 255},
         {0, 0, 153}},
        {"reduction three channels 3 to 2",
         RowPass::ppr,
         scaled_ints<unsigned char>,
         true,
         3,
         3,
         2,
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {20, 30, 40, 60, 70, 80}},
        {"reduction signed 3 to 2",
         RowPass::ppr,
         scaled_ints<char>,
         true,
         3,
         1,
         2,
         {-3, -4, -4},
         {-3, -4}},
        {"reduction signed -128 7 to 3",
         RowPass::ppr,
         scaled_ints<char>,
         true,
         7,
         1,
         3,
         std::vector<int>(7, -128),
         {-128, -128, -128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> got = c.scale(c.pass, c.width, c.channels, c.in, c.to, c.fixed);
        // These rows must match exactly, unlike the comparison with OpenCV, so a change of
        // rounding in either arithmetic shows up here.
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
}  // namespace kel
