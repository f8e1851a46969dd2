// The vector linear row pass against the scalar blend, sample for sample.
#include "kel/src/core/scale/source/kel_scalelibytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kel/src/core/scale/source/kel_scalerounding.h"

namespace kel {
namespace {

constexpr long kOne = 1L << 24;

// Rising offsets over a row of width pixels, spread by step pixels an output on average; the
// weights include 0 and the largest.
std::vector<long> positions_of(std::uint64_t width, std::uint64_t channels, double step,
                               std::uint64_t count, std::mt19937& random) {
    std::vector<long> positions(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto n = std::min<std::uint64_t>(static_cast<std::uint64_t>(i * step), width - 2);
        const long w = i % 5 == 0 ? 0 : i % 5 == 1 ? kOne - 1 : static_cast<long>(random() % kOne);
        positions[i] = (static_cast<long>(n * channels) << 24) + w;
    }
    return positions;
}

// One row of width pixels through loop at step: each pixel the loop says it did matches the
// scalar blend, and nothing past them is written.
void check_row(LinearBytesLoop loop, std::uint64_t channels, double step, std::uint64_t width,
               std::mt19937& random) {
    std::vector<unsigned char> row(width * channels);
    for (std::size_t k = 0; k < row.size(); ++k) {
        row[k] = k % 7 == 0 ? 255 : k % 7 == 1 ? 0 : static_cast<unsigned char>(random());
    }
    const auto count = static_cast<std::uint64_t>((width - 1) / step) + 1;
    const std::vector<long> positions = positions_of(width, channels, step, count, random);
    std::vector<unsigned char> out(count * channels + 8, 0xA5);
    const std::uint64_t done =
        loop(row.data(), row.size(), positions.data(), count, channels, out.data());
    ASSERT_LE(done, count);
    for (std::uint64_t i = 0; i < done; ++i) {
        const std::uint64_t o = static_cast<std::uint64_t>(positions[i] >> 24);
        const long w = positions[i] & (kOne - 1);
        for (std::uint64_t c = 0; c < channels; ++c) {
            const long expected = KEL_ScaleRounding::blend<true, unsigned char>(
                row[o + c], kOne - w, row[o + c + channels], w);
            ASSERT_EQ(out[i * channels + c], expected)
                << channels << " " << step << " " << width << " " << i;
        }
    }
    EXPECT_EQ(out[done * channels], 0xA5);
}

// Every loop, and the choice among them, on rows long enough for several steps of sixteen,
// at steps that keep sixteen pixels inside 64 bytes and ones that do not.
TEST(ScaleLinearBytes, VectorRowsMatchTheScalarBlend) {
    std::mt19937 random(3);
    const LinearBytesLoops loops = kel_scale_li_bytes_loops();
    for (const LinearBytesLoop loop :
         {LinearBytesLoop{&kel_scale_li_bytes_vector}, loops.avx2, loops.avx512_vbmi}) {
        if (loop == nullptr) continue;
        for (const std::uint64_t channels : {1u, 3u}) {
            for (const double step : {0.25, 0.5, 0.67, 1.0, 1.9, 2.6, 3.9, 4.1, 7.0}) {
                for (std::uint64_t width = 2; width < 300; width += width < 90 ? 3 : 29) {
                    check_row(loop, channels, step, width, random);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kel
