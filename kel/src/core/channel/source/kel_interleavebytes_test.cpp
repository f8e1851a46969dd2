#include "kel/src/core/channel/source/kel_interleavebytes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kel::channel {
namespace {

// Widths around the 16-pixel step, samples at both extremes and in between; the vector path
// must give the scalar interleave (r g b per pixel) for the pixels it does and touch nothing
// after them.
TEST(InterleaveBytes, VectorPathGivesTheScalarInterleave) {
    std::mt19937 rng(11);
    for (std::uint64_t width : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 255u, 2481u}) {
        std::vector<unsigned char> planes[3];
        for (auto& plane : planes) {
            plane.resize(width);
            for (std::uint64_t x = 0; x < width; ++x) {
                const unsigned pick = rng() % 4;
                plane[x] = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<unsigned char>(rng());
            }
        }
        std::vector<unsigned char> out(3 * width + 16, 0xA5);
        const std::uint64_t done = interleave_3_bytes_vector(planes[0].data(), planes[1].data(),
                                                             planes[2].data(), out.data(), width);
        ASSERT_EQ(done % 16, 0u);
        ASSERT_LE(done, width);
        for (std::uint64_t x = 0; x < done; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(out[3 * x + c], planes[c][x]) << "width " << width << " pixel " << x;
            }
        }
        for (std::uint64_t i = 3 * done; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0xA5) << "width " << width << " byte " << i;
        }
    }
}

}  // namespace
}  // namespace kel::channel
