// Cubic convolution on both axes: the double engines against OpenCV's INTER_CUBIC, the
// documented rows of the height pass, clipping, and fixed point against double.

#include "kel/src/core/scale/public/kel_scalecc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <random>

#include "kel/src/core/scale/public/kel_scaleheightcc.h"
#include "kel/src/core/scale/testing/kel_scaletest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

// Runs the two-axis front end on w x h pixels of ch interleaved samples. T alone sets the header's
// bit depth and signedness, so the samples and their description cannot disagree.
template <class T>
codec_test::Result cubic(std::uint64_t w, std::uint64_t h, std::uint16_t ch,
                         const std::vector<T>& samples, unsigned long to_w, unsigned long to_h,
                         bool fixed, double a) {
    Job job;
    KEL_Header header(job);
    describe(header, w, h, 8 * sizeof(T), ch,
             std::is_signed_v<T> ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id);
    return run_op<KEL_ScaleCC>(job, header, to_bytes(samples), to_w, to_h, fixed, a);
}

// Samples over the whole range of T, or over its middle half, where no cubic overshoot
// reaches the clipping between the two passes (OpenCV does not clip in between).
template <class T>
std::vector<T> random_samples(std::size_t n, std::mt19937& rng, bool middle = false) {
    // The limits and their difference are held in int, so T has to be narrower than int.
    const int lo = std::numeric_limits<T>::min();
    const int hi = std::numeric_limits<T>::max();
    // For unsigned char the quarter is 255 / 4 = 63, which leaves 63 to 192 as the middle; for
    // signed char it leaves -65 to 64.
    const int quarter = (hi - lo) / 4;
    std::uniform_int_distribution<int> pick(middle ? lo + quarter : lo, middle ? hi - quarter : hi);
    std::vector<T> samples(n);
    for (T& s : samples) {
        s = static_cast<T>(pick(rng));
    }
    return samples;
}

// The reference result: OpenCV works on float samples here, so nothing is rounded or clipped until
// the conversion back to T at the end.
template <class T>
std::vector<T> opencv_cubic(std::uint64_t w, std::uint64_t h, int ch, const std::vector<T>& in,
                            unsigned long to_w, unsigned long to_h) {
    cv::setNumThreads(1);
    // cv::Mat takes rows before columns, while cv::Size below takes the width first.
    cv::Mat m(static_cast<int>(h), static_cast<int>(w), CV_32FC(ch));
    // A newly allocated Mat is continuous, so one copy from its first row's pointer fills the
    // whole image.
    std::copy(in.begin(), in.end(), m.ptr<float>());
    cv::Mat out;
    cv::resize(m, out, cv::Size(static_cast<int>(to_w), static_cast<int>(to_h)), 0, 0,
               cv::INTER_CUBIC);
    // total() counts pixels, not samples, hence the factor ch.
    std::vector<T> result(out.total() * ch);
    for (std::size_t i = 0; i < result.size(); ++i) {
        // Cubic weights can overshoot the range of T, and converting an out-of-range double to an
        // integer is undefined, so the clamp has to come before the cast.
        result[i] = static_cast<T>(std::clamp<double>(std::round(out.ptr<float>()[i]),
                                                      std::numeric_limits<T>::min(),
                                                      std::numeric_limits<T>::max()));
    }
    return result;
}

// The largest absolute difference between samples at the same position. A size mismatch is
// reported but does not stop the function, so the loop is bounded by both sizes.
template <class T>
int worst_difference(const std::vector<T>& a, const std::vector<T>& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The braces refuse a narrowing conversion: a T whose values may not fit in int does not
        // compile.
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return worst;
}

// The first four sizes change one axis and allow a difference of 1. The others change both, where
// the intermediate image is rounded as well, and allow 2.
template <class T>
void expect_near_opencv(std::mt19937& rng) {
    const struct {
        std::uint64_t w, h;
        unsigned long to_w, to_h;
        int tolerance;
    } sizes[] = {{37, 29, 37, 11, 1}, {37, 29, 37, 70, 1}, {29, 37, 13, 37, 1},
                 {29, 37, 71, 37, 1}, {64, 48, 23, 17, 2}, {23, 17, 64, 48, 2},
                 {40, 40, 90, 13, 2}, {40, 40, 13, 90, 2}, {5, 3, 7, 2, 2}};
    for (std::uint16_t ch : {1, 3, 4}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(::testing::Message()
                         << sizeof(T) << " bytes, " << ch << " channels, " << s.w << "x" << s.h
                         << " -> " << s.to_w << "x" << s.to_h);
            // The tolerance also selects the samples: 2 marks the sizes that change both axes,
            // which need the middle range to keep clear of the clipping between the passes.
            const auto in = random_samples<T>(s.w * s.h * ch, rng, s.tolerance == 2);
            // OpenCV's INTER_CUBIC has its coefficient fixed at -0.75, so a has to be the same
            // here; the tests without OpenCV use -1.
            const auto got = cubic(s.w, s.h, ch, in, s.to_w, s.to_h, false, -0.75);
            ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
            EXPECT_LE(worst_difference(from_bytes<T>(got.bytes),
                                       opencv_cubic(s.w, s.h, ch, in, s.to_w, s.to_h)),
                      s.tolerance);
        }
    }
}

TEST(ScaleCC, DoubleMatchesOpenCVCubic) {
    // One generator with a fixed seed serves the sample types in turn, so the samples of a type
    // depend on what was drawn for those before it.
    std::mt19937 rng(5102);
    for_each_integer_sample(
        [&rng](auto type) { expect_near_opencv<typename decltype(type)::type>(rng); });
}

TEST(ScaleCC, A4PageTo1000By1414MatchesOpenCV) {
    std::mt19937 rng(2480);
    // Both axes shrink by about 2.48, so the chain runs the height pass first and then the width
    // pass; middle-range samples keep its intermediate clipping out of the comparison.
    const std::vector<unsigned char> page = random_samples<unsigned char>(2480 * 3508, rng, true);
    const auto got = cubic<unsigned char>(2480, 3508, 1, page, 1000, 1414, false, -0.75);
    ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
    EXPECT_LE(worst_difference(from_bytes<unsigned char>(got.bytes),
                               opencv_cubic<unsigned char>(2480, 3508, 1, page, 1000, 1414)),
              2);
}

TEST(ScaleHeightCC, DocumentedRowsAndClipping) {
    const struct {
        const char* name;
        std::vector<unsigned char> column;
        unsigned long to;
        std::vector<unsigned char> expected;
    } cases[] = {
        // Row 0 of 8 -> 4 is at y = 0.5 over rows 0, 0, 1, 2 weighing -0.125 + 0.5 (row 0
        // twice), 0.625 and -0.125: 80 x 0.625 - 160 x 0.125 = 30. Row 1 over rows 1 to 4.
        {"8 to 4", {0, 80, 160, 240, 240, 240, 240, 240}, 4, {30, 210, 240, 240}},
        // Row 0 of 2 -> 4 is row 0 - 0.140625 x (row 1 - row 0); row 1 at t = 0.25 over rows
        // 0, 0, 1, 1: 128 - 128 x (0.296875 - 0.046875).
        {"2 to 4", {128, 0}, 4, {146, 96, 32, 0}},
        // Rows 1, 2, 4 and 5 of 4 -> 7 come to about -10, -5, 265 and 270 before clipping;
        // row 3 is the midpoint.
        {"overshoot clipped", {10, 10, 250, 250}, 7, {10, 0, 0, 130, 255, 255, 250}},
    };
    // More rows by hand: row 1 of 8 to 4 is 0.625 x (160 + 240) - 0.125 x (80 + 240) = 210. Row 3
    // of 2 to 4 mirrors row 0 and comes to 0 - 0.140625 x 128 = -18, which clips to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, 1, c.column.size(), 8, 1);
        // Both arithmetics have to give the same bytes here, with no tolerance.
        for (bool fixed : {true, false}) {
            const auto got = run_op<KEL_ScaleHeightCC>(job, header, c.column, c.to, fixed, -1.0);
            ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
            EXPECT_EQ(got.bytes, c.expected) << (fixed ? "fixed" : "double");
        }
    }
}

TEST(ScaleHeightCC, SignedSamplesClipToTheirRange) {
    Job job;
    KEL_Header header(job);
    describe(header, 2, 4, 16, 1, KEL_DataType::s_integer_id);
    // Two interleaved columns: the first steps from the lowest value to the highest after two
    // rows, the second the other way. This is the step of the overshoot case above, placed at the
    // limits of the type.
    const std::vector<short> rows = {-32768, 32767, -32768, 32767, 32767, -32768, 32767, -32768};
    const auto got = from_bytes<short>(
        run_op<KEL_ScaleHeightCC>(job, header, to_bytes(rows), 7ul, true, -1.0).bytes);
    // Two samples in each of 7 rows. The assertion also keeps min_element and max_element from
    // being dereferenced on an empty result.
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(*std::min_element(got.begin(), got.end()), -32768);
    EXPECT_EQ(*std::max_element(got.begin(), got.end()), 32767);
}

template <class T>
void expect_fixed_near_double(std::mt19937& rng) {
    // Both axes reduced, both enlarged, then twice a narrower but taller result. The last source
    // has 3 rows, fewer than the four a cubic row weighs, so edge rows repeat.
    for (const auto& [w, h, to_w, to_h] : {std::array<unsigned long, 4>{31, 40, 17, 9},
                                           {31, 40, 50, 77},
                                           {9, 9, 2, 30},
                                           {64, 3, 5, 200}}) {
        SCOPED_TRACE(::testing::Message() << sizeof(T) << " bytes, " << w << "x" << h);
        // Full-range samples are fine here, unlike against OpenCV, because both runs go through
        // the same two passes and clip between them.
        const auto in = random_samples<T>(w * h * 3, rng);
        const auto fixed = cubic(w, h, 3, in, to_w, to_h, true, -1.0);
        const auto plain = cubic(w, h, 3, in, to_w, to_h, false, -1.0);
        // No status is checked, so the size has to be: two runs that gave no bytes would otherwise
        // compare as equal.
        ASSERT_EQ(fixed.bytes.size(), to_w * to_h * 3 * sizeof(T));
        EXPECT_LE(worst_difference(from_bytes<T>(fixed.bytes), from_bytes<T>(plain.bytes)), 1);
    }
}

TEST(ScaleCC, FixedPointWithinOneOfDouble) {
    std::mt19937 rng(24);
    for_each_integer_sample(
        [&rng](auto type) { expect_fixed_near_double<typename decltype(type)::type>(rng); });
}

// The height pass treats every column alike: a wide page (its rows taken by the vector loops)
// gives each column exactly what that column alone gives (one sample a row, the scalar loop),
// over full-range samples and rows swinging between the limits, which clip.
template <class T>
void expect_columns_as_alone(std::mt19937& rng) {
    const KEL_DataType* type =
        std::is_signed_v<T> ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id;
    // 37 is prime, so vector blocks of any size from 2 to 36 samples leave a remainder at the end
    // of the row.
    constexpr std::uint64_t w = 37;
    constexpr std::uint64_t h = 9;
    std::vector<T> swing(w * h);
    for (std::size_t i = 0; i < swing.size(); ++i) {
        // Since 37 % 3 is 1, i % 3 equals (x + y) % 3. Each column therefore holds its limits in
        // runs of up to three rows, shifted from column to column: column 0 is three rows of the
        // minimum, three of the maximum, three of the minimum.
        const bool odd = (i / w + i % 3) % 2 != 0;
        swing[i] = odd ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    }
    for (const std::vector<T>& in : {random_samples<T>(w * h, rng), swing}) {
        // From 9 rows, one reduction and two enlargements.
        for (const unsigned long to : {4ul, 13ul, 23ul}) {
            for (const bool fixed : {true, false}) {
                Job job;
                KEL_Header header(job);
                describe(header, w, h, 8 * sizeof(T), 1, type);
                const auto wide =
                    run_op<KEL_ScaleHeightCC>(job, header, to_bytes(in), to, fixed, -1.0);
                ASSERT_EQ(wide.status, KEL_SUCCESS) << wide.message;
                const std::vector<T> all = from_bytes<T>(wide.bytes);
                ASSERT_EQ(all.size(), w * to);
                for (std::uint64_t x = 0; x < w; ++x) {
                    std::vector<T> column(h);
                    for (std::uint64_t y = 0; y < h; ++y) {
                        column[y] = in[y * w + x];
                    }
                    // The header is described anew as one sample wide; the wide result has already
                    // been copied into all.
                    describe(header, 1, h, 8 * sizeof(T), 1, type);
                    const auto alone =
                        run_op<KEL_ScaleHeightCC>(job, header, to_bytes(column), to, fixed, -1.0);
                    ASSERT_EQ(alone.status, KEL_SUCCESS) << alone.message;
                    const std::vector<T> got = from_bytes<T>(alone.bytes);
                    for (std::uint64_t y = 0; y < to; ++y) {
                        // The comparison is exact, for double too: the vector and scalar loops may
                        // not differ even in rounding. The conversion to long makes a failure
                        // print numbers for the 8-bit types.
                        ASSERT_EQ(long{all[y * w + x]}, long{got[y]})
                            << 8 * sizeof(T) << " bits, fixed " << fixed << ", to " << to
                            << ", column " << x << ", row " << y;
                    }
                }
            }
        }
    }
}

TEST(ScaleHeightCC, WideRowsMatchTheirColumnsAlone) {
    std::mt19937 rng(1170);
    for_each_integer_sample(
        [&rng](auto type) { expect_columns_as_alone<typename decltype(type)::type>(rng); });
}

}  // namespace
}  // namespace kel
