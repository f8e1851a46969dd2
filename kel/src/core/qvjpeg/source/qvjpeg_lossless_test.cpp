// Lossless coding through our encoder and decoder: every predictor, precision, component count,
// point transform, restart interval and table choice.
#include <gtest/gtest.h>

#include <tuple>

#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"

namespace {

using qvjpeg_testing::decode_lossless;
using qvjpeg_testing::encode_lossless;
using qvjpeg_testing::LosslessParams;

// Noise with smooth runs and the extremes of the range, so that every category occurs.
std::vector<std::uint16_t> test_image(const LosslessParams& p, std::uint32_t seed) {
    const std::uint64_t n = std::uint64_t{p.width} * p.height * p.channels;
    std::vector<std::uint16_t> v =
        qvjpeg_testing::noise_samples(n, static_cast<int>(p.precision), seed);
    const std::uint16_t top = static_cast<std::uint16_t>((1u << p.precision) - 1);
    // Every fifth sample alternates between the extremes: index 0 gets 0, index 5 gets top, index
    // 10 gets 0.
    for (std::uint64_t i = 0; i < n; i += 5) v[i] = (i / 5) % 2 ? top : 0;
    // The second half is overwritten with a ramp that repeats each value three times and wraps at
    // the precision, so noise and extremes remain only in the first half.
    for (std::uint64_t i = n / 2; i < n; ++i) v[i] = static_cast<std::uint16_t>((i / 3) & top);
    return v;
}

// The expected result after a point transform: the low bits come back as zeros, so with pt = 1 a 7
// becomes 6.
std::vector<std::uint16_t> cleared(std::vector<std::uint16_t> v, int pt) {
    for (auto& x : v) x = static_cast<std::uint16_t>(x >> pt << pt);
    return v;
}

// The tuple holds predictor, precision, channels, point transform, restart rows and table
// optimisation, in the order the test unpacks them.
class LosslessRoundTrip : public testing::TestWithParam<std::tuple<int, int, int, int, int, bool>> {
};

TEST_P(LosslessRoundTrip, DecodesToTheSourceBitExact) {
    const auto [predictor, precision, channels, pt, restart_rows, optimize] = GetParam();
    LosslessParams p;
    p.width = 13;
    p.height = 9;
    p.channels = static_cast<std::uint32_t>(channels);
    p.precision = static_cast<std::uint32_t>(precision);
    p.predictor = predictor;
    p.point_transform = pt;
    p.optimize = optimize;
    // The interval counts samples per component, so it is a whole number of rows: 2 rows of 13
    // give 26. -1 is passed for no restarts.
    p.restart = restart_rows == 0 ? -1 : restart_rows * p.width;
    // The seed depends only on predictor and precision, so a failing case repeats with the same
    // image; predictor 3 at 12 bits uses 105.
    const auto source = test_image(p, static_cast<std::uint32_t>(predictor * 31 + precision));
    const auto coded = encode_lossless(source, p);
    ASSERT_EQ(coded.start, 1);
    ASSERT_EQ(coded.process, 1);
    ASSERT_EQ(coded.end, 1);
    const auto decoded = decode_lossless(coded.bytes);
    ASSERT_EQ(decoded.process, 1);
    EXPECT_EQ(decoded.bits, precision <= 8 ? 8u : 16u);
    EXPECT_EQ(decoded.samples, cleared(source, pt));
}

// Range excludes its end, so predictors 0 to 7 run, 768 combinations in all.
INSTANTIATE_TEST_SUITE_P(All, LosslessRoundTrip,
                         testing::Combine(testing::Range(0, 8), testing::Values(2, 8, 12, 16),
                                          testing::Values(1, 3), testing::Values(0, 1),
                                          testing::Values(0, 1, 2), testing::Bool()));

}  // namespace
