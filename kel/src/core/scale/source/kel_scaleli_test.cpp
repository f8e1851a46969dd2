// Linear interpolation on both axes: the height pass, the width pass and the one-pass
// bilinear reduction against OpenCV's INTER_LINEAR on floats, and the documented samples of
// sub-sampling, the 2 x 2 means and the height pass exactly.

#include "kel/src/core/scale/public/kel_scaleli.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "kel/src/core/scale/public/kel_scaleheightli.h"
#include "kel/src/core/scale/public/kel_scaleshrinkli.h"
#include "kel/src/core/scale/testing/kel_scaletwoaxis.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace scale_test;

Append li(unsigned long width, unsigned long height, bool fixed) {
    return [=](KEL_Manager& m, KEL_Engine* s) {
        return KEL_ScaleLI(m).engine(s, width, height, fixed);
    };
}

// Height only, width only, both ways round, the one-pass reduction (even and not) and
// sub-sampling.
constexpr struct {
    std::uint64_t w, h, to_w, to_h;
} kSizes[] = {
    {10, 10, 10, 4},  {10, 10, 10, 23}, {10, 10, 4, 10},  {10, 10, 23, 10}, {10, 10, 5, 20},
    {10, 10, 20, 5},  {17, 13, 8, 6},   {16, 12, 8, 6},   {40, 30, 13, 7},  {9, 9, 3, 3},
    {31, 29, 47, 61}, {7, 5, 6, 4},     {50, 3, 7, 2},    {2, 2, 1, 1},     {3, 2, 9, 7},
};

template <class T>
void expect_near_opencv(std::mt19937& rng) {
    for (const auto& s : kSizes) {
        for (std::uint16_t ch : {1, 3, 4}) {
            const std::vector<T> in = random_samples<T>(s.w * s.h * ch, rng);
            const std::vector<T> want =
                opencv_resize(s.w, s.h, ch, in, s.to_w, s.to_h, cv::INTER_LINEAR);
            for (bool fixed : {true, false}) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " -> " << s.to_w << "x"
                                                << s.to_h << " ch " << ch << " fixed " << fixed
                                                << " bits " << 8 * sizeof(T));
                const auto r = two_axis(s.w, s.h, ch, in, li(s.to_w, s.to_h, fixed));
                ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
                EXPECT_LE(largest_difference(from_bytes<T>(r.bytes), want), 1);
            }
        }
    }
}

TEST(ScaleLI, WithinOneOfOpenCVLinear) {
    std::mt19937 rng(5103);
    for_each_integer_sample([&](auto sample) {
        expect_near_opencv<typename decltype(sample)::type>(rng);
    });
}

// Samples v(x, y) = 10 y + x of a w x h gray image.
std::vector<unsigned char> ramp(std::uint64_t w, std::uint64_t h) {
    std::vector<unsigned char> v(w * h);
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t x = 0; x < w; ++x) {
            v[y * w + x] = static_cast<unsigned char>(10 * y + x);
        }
    }
    return v;
}

TEST(ScaleLI, OddWholeReductionsSubSample) {
    const auto in = ramp(9, 9);
    for (bool fixed : {true, false}) {
        const auto r = two_axis(9, 9, 1, in, li(3, 3, fixed));
        ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
        EXPECT_EQ(r.bytes, (Bytes{11, 14, 17, 41, 44, 47, 71, 74, 77}));
    }
}

TEST(ScaleShrinkLI, EvenWholeRatiosTakeTheRoundedBlockMean) {
    std::mt19937 rng(8);
    const auto in = random_samples<unsigned char>(8 * 8 * 3, rng);
    const auto r = two_axis(8, 8, 3, in, li(4, 4, true));
    ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                const auto at = [&](std::size_t yy, std::size_t xx) {
                    return int{in[(yy * 8 + xx) * 3 + c]};
                };
                const int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) +
                                at(2 * y + 1, 2 * x + 1);
                EXPECT_EQ(r.bytes[(y * 4 + x) * 3 + c], (sum + 2) >> 2);
            }
        }
    }
    // Signed halves go away from zero.
    const struct {
        std::vector<char> block;
        char mean;
    } signed_cases[] = {{{-1, -1, -1, -1}, -1}, {{-1, -1, 0, 0}, -1}, {{1, 1, 0, 0}, 1},
                        {{-2, -1, 0, 0}, -1}, {{-3, -3, -3, -2}, -3}};
    for (const auto& c : signed_cases) {
        for (bool fixed : {true, false}) {
            const auto s = two_axis(2, 2, 1, c.block, li(1, 1, fixed));
            ASSERT_EQ(s.status, KEL_SUCCESS) << s.message;
            EXPECT_EQ(from_bytes<char>(s.bytes), std::vector<char>{c.mean});
        }
    }
}

// One-channel halving over rows wide enough for the vector loops (and their tails): every
// output is its 2 x 2 block's mean, halves away from zero.
template <class T>
void expect_halved_means(std::mt19937& rng) {
    constexpr std::uint64_t w = 262;
    constexpr std::uint64_t h = 6;
    const std::vector<T> in = random_samples<T>(w * h, rng);
    for (bool fixed : {true, false}) {
        const auto r = two_axis(w, h, 1, in, li(w / 2, h / 2, fixed));
        ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
        const std::vector<T> got = from_bytes<T>(r.bytes);
        ASSERT_EQ(got.size(), w / 2 * (h / 2));
        for (std::uint64_t y = 0; y < h / 2; ++y) {
            for (std::uint64_t x = 0; x < w / 2; ++x) {
                const auto at = [&](std::uint64_t yy, std::uint64_t xx) {
                    return long{in[yy * w + xx]};
                };
                const long s = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) +
                               at(2 * y + 1, 2 * x + 1);
                const long mean = s >= 0 ? (s + 2) / 4 : -((-s + 2) / 4);
                ASSERT_EQ(long{got[y * (w / 2) + x]}, mean)
                    << 8 * sizeof(T) << " bits, fixed " << fixed << ", at " << x << ", " << y;
            }
        }
    }
}

TEST(ScaleShrinkLI, OneChannelHalvingTakesTheBlockMeans) {
    std::mt19937 rng(2117);
    for_each_integer_sample(
        [&](auto sample) { expect_halved_means<typename decltype(sample)::type>(rng); });
}

TEST(ScaleShrinkLI, GeneralPathSamplePositions) {
    // 8 x 6 -> 4 x 2: ratios 2 and 3, so not the block mean: row 1, columns 0.5, 2.5, ...
    const auto a = two_axis(8, 6, 1, ramp(8, 6), li(4, 2, true));
    ASSERT_EQ(a.status, KEL_SUCCESS) << a.message;
    EXPECT_EQ(a.bytes, (Bytes{11, 13, 15, 17, 41, 43, 45, 47}));
    // 10 x 10 -> 4 x 4 (ratio 2.5): x and y at 0.75, 3.25, 5.75, 8.25, so 10 y + x there.
    for (bool fixed : {true, false}) {
        const auto b = two_axis(10, 10, 1, ramp(10, 10), li(4, 4, fixed));
        ASSERT_EQ(b.status, KEL_SUCCESS) << b.message;
        Bytes want;
        for (double y : {0.75, 3.25, 5.75, 8.25}) {
            for (double x : {0.75, 3.25, 5.75, 8.25}) {
                want.push_back(static_cast<std::uint8_t>(10 * y + x + 0.5));
            }
        }
        EXPECT_EQ(b.bytes, want);
    }
}

Append height_li(unsigned long height, bool fixed) {
    return [=](KEL_Manager& m, KEL_Engine* s) {
        return KEL_ScaleHeightLI(m).engine(s, height, fixed);
    };
}

TEST(ScaleHeightLI, DocumentedRows) {
    const struct {
        const char* name;
        std::vector<short> rows;  // one sample a row
        unsigned long to;
        std::vector<short> want;
        bool is_signed = false;
    } cases[] = {
        // Row 0 at y = 0.5: the mean of rows 0 and 1, halves up.
        {"4 -> 2", {10, 13, 20, 30}, 2, {12, 25}},
        // y = -0.25, 0.25, 0.75, 1.25: the edge rows, then the quarter blends.
        {"2 -> 4", {0, 100}, 4, {0, 25, 75, 100}},
        {"signed -3, -4 -> -4", {-3, -4}, 1, {-4}, true},
        {"signed 3, 4 -> 4", {3, 4}, 1, {4}, true},
        {"one row repeated", {7}, 3, {7, 7, 7}},
    };
    for (const auto& c : cases) {
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << " fixed " << fixed);
            Job job;
            KEL_Header header(job);
            describe(header, 1, c.rows.size(), 8, 1,
                     c.is_signed ? KEL_DataType::s_integer_id : KEL_DataType::u_integer_id);
            Bytes in;
            for (short v : c.rows) {
                in.push_back(static_cast<std::uint8_t>(v));
            }
            const auto r = run(job, header, in, height_li(c.to, fixed));
            ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
            Bytes want;
            for (short v : c.want) {
                want.push_back(static_cast<std::uint8_t>(v));
            }
            EXPECT_EQ(r.bytes, want);
        }
    }
}

// The one-channel and the several-channel fixed-point forms of the bilinear reduction round
// the product of the fractions at different places: at most one unit apart.
TEST(ScaleShrinkLI, OneChannelAndSeveralChannelFormsAgreeWithinOne) {
    std::mt19937 rng(5104);
    const auto in = random_samples<unsigned short>(41 * 37 * 3, rng);
    const auto all = from_bytes<unsigned short>(two_axis(41, 37, 3, in, li(17, 13, true)).bytes);
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<unsigned short> plane(41 * 37);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            plane[i] = in[i * 3 + c];
        }
        const auto one =
            from_bytes<unsigned short>(two_axis(41, 37, 1, plane, li(17, 13, true)).bytes);
        ASSERT_EQ(one.size() * 3, all.size());
        int worst = 0;
        for (std::size_t i = 0; i < one.size(); ++i) {
            worst = std::max(worst, std::abs(int{one[i]} - int{all[i * 3 + c]}));
        }
        EXPECT_LE(worst, 1);
    }
}

// Byte samples take a 64-bit product in the one-channel fixed-point blend, wider samples the
// exact 128-bit one: the same values as 16-bit samples must come out the same, including
// full-swing checkerboards (the largest differences the blend sees).
template <class Narrow, class Wide>
void expect_byte_blend_as_wide(std::mt19937& rng) {
    constexpr struct {
        std::uint64_t w, h, to_w, to_h;
    } sizes[] = {{97, 61, 67, 43}, {40, 30, 13, 7}, {64, 64, 63, 5}, {33, 9, 2, 2}};
    for (const auto& s : sizes) {
        std::vector<Narrow> random = random_samples<Narrow>(s.w * s.h, rng);
        std::vector<Narrow> checker(s.w * s.h);
        for (std::size_t i = 0; i < checker.size(); ++i) {
            const bool odd = (i % s.w + i / s.w) % 2 != 0;
            checker[i] =
                odd ? std::numeric_limits<Narrow>::max() : std::numeric_limits<Narrow>::min();
        }
        for (const std::vector<Narrow>& in : {random, checker}) {
            const std::vector<Wide> wide(in.begin(), in.end());
            const auto a = two_axis(s.w, s.h, 1, in, li(s.to_w, s.to_h, true));
            const auto b = two_axis(s.w, s.h, 1, wide, li(s.to_w, s.to_h, true));
            ASSERT_EQ(a.status, KEL_SUCCESS) << a.message;
            ASSERT_EQ(b.status, KEL_SUCCESS) << b.message;
            const std::vector<Narrow> narrow = from_bytes<Narrow>(a.bytes);
            EXPECT_EQ(std::vector<Wide>(narrow.begin(), narrow.end()), from_bytes<Wide>(b.bytes))
                << s.w << "x" << s.h << " -> " << s.to_w << "x" << s.to_h;
        }
    }
}

TEST(ScaleShrinkLI, ByteSamplesBlendAsTheirWideValues) {
    std::mt19937 rng(117);
    expect_byte_blend_as_wide<unsigned char, unsigned short>(rng);
    expect_byte_blend_as_wide<char, short>(rng);
}

}  // namespace
}  // namespace kel
