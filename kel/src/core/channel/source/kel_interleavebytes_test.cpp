#include "kel/src/core/channel/source/kel_interleavebytes.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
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

// Every vector build the CPU runs, on widths around its steps (16 and 32 pixels) and beyond:
// the scalar interleave for every pixel but the last width % 16, nothing written after them.
// A build the CPU lacks is left out.
TEST(InterleaveBytes, EachVectorBuildGivesTheScalarInterleave) {
    const Interleave3BytesPaths paths = interleave_3_bytes_paths();
    const std::pair<const char*, Interleave3Bytes> builds[] = {
        {"ssse3", paths.ssse3}, {"avx2", paths.avx2}, {"avx512 vbmi", paths.avx512_vbmi}};
    std::mt19937 rng(12);
    for (const auto& [name, interleave] : builds) {
        if (interleave == nullptr) {
            continue;
        }
        for (std::uint64_t width : {1u, 15u, 16u, 31u, 32u, 48u, 63u, 64u, 65u, 80u, 95u, 96u,
                                    112u, 127u, 128u, 129u, 191u, 2480u, 2481u}) {
            std::vector<unsigned char> planes[3];
            for (auto& plane : planes) {
                plane.resize(width);
                for (auto& sample : plane) {
                    const unsigned pick = rng() % 4;
                    sample = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<unsigned char>(rng());
                }
            }
            std::vector<unsigned char> out(3 * width + 64, 0xA5);
            const std::uint64_t done =
                interleave(planes[0].data(), planes[1].data(), planes[2].data(), out.data(), width);
            ASSERT_EQ(done, width - width % 16) << name << " width " << width;
            for (std::uint64_t i = 0; i < out.size(); ++i) {
                const int expected = i < 3 * done ? planes[i % 3][i / 3] : 0xA5;
                ASSERT_EQ(out[i], expected) << name << " width " << width << " byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace kel::channel
