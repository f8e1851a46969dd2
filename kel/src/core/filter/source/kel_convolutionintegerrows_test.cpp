/*
 * Compares the integer row loops with two independent references, one in double and one in 24-bit
 * fixed point, and checks that unsuitable kernels are refused. The tests derive numerators from a
 * kernel, pack them with plan(), fill a random window and run the loops from every_loop() on it. A
 * result must equal the reference sample for sample, so any difference in rounding or clamping
 * shows.
 */
#include "kel/src/core/filter/source/kel_convolutionintegerrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kel::convolution_rows {
namespace {

struct Kernel {
    std::uint64_t width;
    std::uint64_t height;
    std::vector<double> values;
};

// A window of kernel-height rows, each exactly as long as the taps reach (so that a stray
// access shows under the sanitizer).
struct Window {
    // Owns the samples that pointers refers to. Moving a Window keeps the pointers good, as the
    // row buffers change hands without being reallocated; a copy would still point into the
    // original.
    std::vector<std::vector<unsigned char>> rows;
    std::vector<const unsigned char*> pointers;
};

Window random_window(std::mt19937_64& rng, const Kernel& k, std::uint64_t samples,
                     std::uint64_t channels) {
    Window w;
    for (std::uint64_t j = 0; j < k.height; ++j) {
        // The last tap starts (width - 1) x channels samples in. Three taps, three channels and 15
        // samples need 21.
        std::vector<unsigned char> row(samples + (k.width - 1) * channels);
        for (unsigned char& s : row) {
            // Runs of the extremes beside noise.
            const unsigned r = static_cast<unsigned>(rng() % 8);
            // About a quarter of the samples are forced to 0 or 255, which drives sums to their
            // extremes and into the clamping far more often than even noise would.
            s = r == 0 ? 0 : r == 1 ? 255 : static_cast<unsigned char>(rng());
        }
        w.rows.push_back(std::move(row));
    }
    for (const auto& row : w.rows) {
        w.pointers.push_back(row.data());
    }
    return w;
}

// The double members' arithmetic: terms in row order from 0.0, clamped or limited, half up.
std::vector<unsigned char> double_reference(const Kernel& k, const Window& w, std::uint64_t n,
                                            std::uint64_t channels, bool absolute) {
    std::vector<unsigned char> out(n);
    for (std::uint64_t t = 0; t < n; ++t) {
        double sum = 0.0;
        for (std::uint64_t j = 0; j < k.height; ++j) {
            for (std::uint64_t i = 0; i < k.width; ++i) {
                // The kernel is applied as stored, without mirroring, and neighbouring taps lie
                // channels samples apart so that each channel is summed by itself.
                sum += static_cast<double>(w.rows[j][i * channels + t]) * k.values[j * k.width + i];
            }
        }
        const double v = absolute ? std::min(std::fabs(sum), 255.0)
                                  : std::min(std::max(sum, 0.0), 255.0);
        // The value is already within 0 to 255, so adding a half and truncating rounds halves up:
        // 2.5 gives 3.
        out[t] = static_cast<unsigned char>(static_cast<int>(v + 0.5));
    }
    return out;
}

// The fixed members': raw products summed in 64 bits, bounds tested on the value.
std::vector<unsigned char> fixed_reference(const std::vector<long>& raw, const Kernel& k,
                                           const Window& w, std::uint64_t n,
                                           std::uint64_t channels, bool absolute) {
    std::vector<unsigned char> out(n);
    for (std::uint64_t t = 0; t < n; ++t) {
        long sum = 0;
        for (std::uint64_t j = 0; j < k.height; ++j) {
            for (std::uint64_t i = 0; i < k.width; ++i) {
                sum += static_cast<long>(w.rows[j][i * channels + t]) * raw[j * k.width + i];
            }
        }
        // The magnitude is taken on the integer sum, before any rounding, so -2.5 in absolute mode
        // gives 3.
        if (absolute && sum < 0) {
            sum = -sum;
        }
        const double v = static_cast<double>(sum) / 16777216.0;
        // 0x800000 is one half at this scale. The bounds are tested first, so a value of 255.4 is
        // stored as 255 and the shifted result fits a byte.
        out[t] = v < 0 ? 0 : v > 255 ? 255 : static_cast<unsigned char>((sum + 0x800000) >> 24);
    }
    return out;
}

// The kernel holds a bare pointer into pairs, so the two must live together. Moving a Plan keeps
// that pointer valid, while a copy would still refer to the vector of the original.
struct Plan {
    std::vector<TapPair> pairs;
    IntegerKernel kernel;
};

Plan plan(const std::vector<std::int16_t>& numerators, unsigned shift, const Kernel& k,
          std::uint64_t channels, bool absolute) {
    Plan p;
    // Sized for a kernel without zeros; count tells how many entries are in use, which is what the
    // loops must go by.
    p.pairs.resize((numerators.size() + 1) / 2);
    const std::uint64_t count =
        pair_taps(numerators.data(), numerators.size(), k.width, channels, p.pairs.data());
    p.kernel = IntegerKernel{p.pairs.data(), count, shift, absolute};
    return p;
}

struct Named {
    const char* name;
    Row row;
};

std::vector<Named> every_loop() {
    const Loops all = loops();
    // row_tail() from sample 0 is the whole scalar row, and it is listed always, so the tests have
    // something to run even without vector loops.
    std::vector<Named> named = {{"scalar", [](const IntegerKernel& k, const unsigned char* const* r,
                                              unsigned char* out, std::uint64_t n) {
                                     row_tail(k, r, out, 0, n);
                                 }}};
    if (all.sse2 != nullptr) {
        named.push_back({"SSE2", all.sse2});
    }
    if (all.avx2 != nullptr) {
        named.push_back({"AVX2", all.avx2});
    }
    return named;
}

// Row lengths around every vector step and tail, and a long one.
const std::uint64_t pixel_counts[] = {1, 2, 5, 10, 11, 15, 16, 17, 31, 32, 33, 47, 63, 65, 700};

std::vector<Kernel> dyadic_kernels() {
    // Twice the centre sample minus a 5x5 blur. The weights 1, 4, 6, 4, 1 add up to 16 and their
    // products to 256, so the coefficients sum to 1. The centre is 2 - 36/256, which is 476 over
    // 2^8.
    std::vector<double> unsharp(25);
    const double g[5] = {1, 4, 6, 4, 1};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            unsharp[y * 5 + x] = -g[y] * g[x] / 256.0;
        }
    }
    unsharp[12] += 2.0;
    // Beside ordinary sharpening kernels these cover the edges: a single tap, an odd count of
    // non-zero taps, a negative zero, sums far outside the sample range, the largest shift of 24,
    // and a kernel with no pairs at all, which must give zeros.
    return {
        {3, 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}},
        {3, 3, {0.0, -0.25, 0.0, -0.25, 2.0, -0.25, 0.0, -0.25, 0.0}},
        {5, 5, unsharp},
        {1, 1, {1.0}},
        {3, 1, {0.5, -0.0, 0.5}},                         // halves land exactly on .5
        {2, 3, {32767, -32767, 32767, -32767, 32767, 1}},  // the largest numerators
        {2, 2, {0x7fffp-24, 0x7fffp-24, -0x1p-24, 0x7fffp-24}},  // the finest step
        {4, 1, {0, 0, 0, 0}},
    };
}

TEST(ConvolutionIntegerRows, EveryLoopGivesTheDoubleMembersSamples) {
    std::mt19937_64 rng(118);
    for (const Kernel& k : dyadic_kernels()) {
        std::vector<std::int16_t> numerators(k.values.size());
        unsigned shift = 0;
        // Fatal on failure, because the numerators and shift are meaningless when the form is
        // refused.
        ASSERT_TRUE(integer_numerators(k.values.data(), k.values.size(), numerators.data(), shift))
            << k.values[0];
        // One and three channels change the distance between taps, which pair_taps() folds into
        // the offsets.
        for (const std::uint64_t channels : {1u, 3u}) {
            for (const bool absolute : {false, true}) {
                const Plan p = plan(numerators, shift, k, channels, absolute);
                for (const std::uint64_t pixels : pixel_counts) {
                    const std::uint64_t n = pixels * channels;
                    const Window w = random_window(rng, k, n, channels);
                    const auto want = double_reference(k, w, n, channels, absolute);
                    for (const Named& loop : every_loop()) {
                        // Filled with a value other than zero so that samples a loop fails to
                        // write are likely to show.
                        std::vector<unsigned char> out(n, 0xA5);
                        loop.row(p.kernel, w.pointers.data(), out.data(), n);
                        ASSERT_EQ(out, want) << loop.name << ", " << k.width << "x" << k.height
                                             << " kernel, " << n << " samples, channels "
                                             << channels << ", absolute " << absolute;
                    }
                }
            }
        }
    }
}

TEST(ConvolutionIntegerRows, EveryLoopGivesTheFixedMembersSamples) {
    std::mt19937_64 rng(24);
    for (const Kernel& k : dyadic_kernels()) {
        std::vector<KEL_FixedReal> fixed;
        std::vector<long> raw;
        for (const double v : k.values) {
            // Exact for these kernels: their values are whole multiples of 2^-24, so the cast
            // drops no fraction.
            raw.push_back(static_cast<long>(v * 16777216.0));
            fixed.push_back(KEL_FixedReal::from_raw(raw.back()));
        }
        std::vector<std::int16_t> numerators(k.values.size());
        unsigned shift = 0;
        // Takes the fixed-point overload, which finds the shift from trailing zero bits instead of
        // trying each shift in turn.
        ASSERT_TRUE(integer_numerators(fixed.data(), fixed.size(), numerators.data(), shift));
        for (const bool absolute : {false, true}) {
            const Plan p = plan(numerators, shift, k, 3, absolute);
            for (const std::uint64_t pixels : pixel_counts) {
                const Window w = random_window(rng, k, 3 * pixels, 3);
                const auto want = fixed_reference(raw, k, w, 3 * pixels, 3, absolute);
                for (const Named& loop : every_loop()) {
                    std::vector<unsigned char> out(3 * pixels, 0xA5);
                    loop.row(p.kernel, w.pointers.data(), out.data(), out.size());
                    ASSERT_EQ(out, want) << loop.name << ", " << pixels << " pixels";
                }
            }
        }
    }
}

TEST(ConvolutionIntegerRows, KernelsWithoutSmallNumeratorsAreLeftToTheGeneralLoops) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The reasons differ: 0.1 and a third are never whole up to shift 24, 32768 is one past the
    // largest numerator, NaN and infinity are not numbers to scale, and 2^-25 would need shift 25.
    // The 300 large values are each fine, but 9830100 x 255 does not fit 32 bits.
    const std::vector<std::vector<double>> refused = {
        {0.1}, {1.0 / 3}, {32768}, {nan}, {inf}, {0x1p-25}, std::vector<double>(300, 32767.0)};
    for (const auto& values : refused) {
        std::vector<std::int16_t> numerators(values.size());
        unsigned shift = 0;
        EXPECT_FALSE(integer_numerators(values.data(), values.size(), numerators.data(), shift))
            << values[0];
    }
    // 0.1 in fixed point is 1677721, odd and past 16 bits; 2^-24 x 32769 as well.
    for (const long raw : {1677721L, 32769L}) {
        // An odd raw value has no trailing zero bits to give up, so it has to fit the numerator
        // range as it stands.
        const KEL_FixedReal fixed = KEL_FixedReal::from_raw(raw);
        std::int16_t numerator = 0;
        unsigned shift = 0;
        EXPECT_FALSE(integer_numerators(&fixed, 1, &numerator, shift)) << raw;
    }
}

}  // namespace
}  // namespace kel::convolution_rows
