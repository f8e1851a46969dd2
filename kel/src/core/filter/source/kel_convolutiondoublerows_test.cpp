/*
 * Checks that each available double loop gives, bit for bit, the sums of a plain scalar reference.
 * Random rows and coefficients are built for several kernel shapes and row lengths, the reference
 * is computed once per case, and each loop then runs on the same input.
 */
#include "kel/src/core/filter/source/kel_convolutiondoublerows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace kel::convolution_rows {
namespace {

// One sum after the other, terms in kernel order: the arithmetic every loop must meet.
std::vector<double> reference(const std::vector<double>& rows, const std::vector<double>& k,
                              std::uint64_t kw, std::uint64_t kh, std::uint64_t step,
                              std::uint64_t span, std::uint64_t n) {
    std::vector<double> acc(n, 0.0);
    for (std::uint64_t t = 0; t < n; ++t) {
        for (std::uint64_t j = 0; j < kh; ++j) {
            for (std::uint64_t i = 0; i < kw; ++i) {
                acc[t] += rows[j * span + i * step + t] * k[j * kw + i];
            }
        }
    }
    return acc;
}

// Comparing bytes lets a NaN match an equal NaN, which == would refuse, and tells 0.0 from -0.0.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(ConvolutionDoubleRows, EveryLoopAddsTheTermsInKernelOrder) {
    // A fixed seed makes a failing case repeatable.
    std::mt19937_64 rng(8107);
    std::uniform_real_distribution<double> coefficient(-2.0, 2.0);
    const SumLoops all = sum_loops();
    const std::pair<SumTaps, const char*> loops[] = {{all.sse2, "SSE2"}, {all.avx2, "AVX2"}};
    struct Shape {
        std::uint64_t kw, kh, step;
    };
    const Shape shapes[] = {{3, 3, 1}, {5, 3, 3}, {1, 1, 1}, {2, 5, 4}};
    for (const Shape& s : shapes) {
        std::vector<double> k(s.kw * s.kh);
        for (double& c : k) {
            c = coefficient(rng);
        }
        // A third has no exact double, so sums round and a loop that added in another order could
        // be caught.
        k[0] = 1.0 / 3;
        // Lengths just below, at and above the block sizes of 16 and 32 sums, so that blocks and
        // leftovers are both run.
        for (const std::uint64_t n : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 512u}) {
            // Just long enough for the last tap: with kw 5, step 3 and n 16 the span is 28, and
            // the last column reads samples 12 to 27.
            const std::uint64_t span = n + (s.kw - 1) * s.step;
            std::vector<double> rows(span * s.kh);
            for (double& r : rows) {
                r = static_cast<double>(rng() % 65536);
            }
            // The extremes of the samples, and a NaN and an infinity of floating ones.
            rows[0] = 0;
            rows[rows.size() - 1] = 65535;
            if (n > 20) {
                rows[n / 2] = std::numeric_limits<double>::quiet_NaN();
                rows[n / 3] = std::numeric_limits<double>::infinity();
            }
            const auto want = reference(rows, k, s.kw, s.kh, s.step, span, n);
            for (const auto& [loop, name] : loops) {
                if (loop == nullptr) {
                    continue;
                }
                // The loops require zeros here, since their leftover sums are added to what acc
                // holds.
                std::vector<double> acc(n, 0.0);
                loop(acc.data(), rows.data(), k.data(), s.kw, s.kh, s.step, span, n);
                EXPECT_TRUE(same_bits(acc, want)) << name << ", " << s.kw << "x" << s.kh
                                                  << ", step " << s.step << ", " << n << " sums";
            }
        }
    }
}

}  // namespace
}  // namespace kel::convolution_rows
