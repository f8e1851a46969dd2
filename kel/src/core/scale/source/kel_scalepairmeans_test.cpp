// The vector means of a reduction by 2 against the scalar ones.
#include "kel/src/core/scale/source/kel_scalepairmeans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kel {
namespace {

// Checks the three-channel vector means against the formula worked out sample by sample, for the
// pixels the function reports as done.
TEST(ScalePixelPairMeans, VectorRowsMatchTheScalarMeans) {
    std::mt19937 random(6);
    // An odd width leaves a last pixel without a partner: width 5 gives 15 samples a row and a
    // count of 2.
    for (std::uint64_t width = 2; width < 80; ++width) {
        std::vector<unsigned char> a(width * 3);
        std::vector<unsigned char> b(width * 3);
        for (std::size_t k = 0; k < a.size(); ++k) {
            // The 255s in both rows take some sums past 8 bits, which a mean worked out in bytes
            // would lose; 4 and the 3 channels share no factor, so the peaks move through the
            // channels.
            a[k] = k % 4 == 0 ? 255 : static_cast<unsigned char>(random());
            b[k] = k % 4 == 0 ? 255 : k % 4 == 1 ? 0 : static_cast<unsigned char>(random());
        }
        const std::uint64_t count = width / 2;
        std::vector<unsigned char> out(count * 3 + 8, 0xA5);
        const std::uint64_t done =
            kel_scale_pixel_pair_means_vector(a.data(), b.data(), a.size(), count, out.data());
        ASSERT_LE(done, count);
        for (std::uint64_t j = 0; j < 3 * done; ++j) {
            // With j = 3i + c this is 6i + c: j = 5 is channel 2 of pixel 1 and gives 10 - 2 = 8.
            const std::uint64_t at = 2 * j - j % 3;
            ASSERT_EQ(out[j], (a[at] + a[at + 3] + b[at] + b[at + 3] + 2) >> 2)
                << width << " " << j;
        }
        // Nothing may be written past the reported pixels; the spare bytes keep this index valid
        // when done equals count.
        EXPECT_EQ(out[3 * done], 0xA5);
    }
}

TEST(ScalePairMeans, VectorRowsMatchTheScalarMeans) {
    std::mt19937 random(8);
    // Count 0 gives empty rows and must report 0 pixels.
    for (std::uint64_t count = 0; count < 140; ++count) {
        std::vector<unsigned char> a(2 * count);
        std::vector<unsigned char> b(2 * count);
        for (std::size_t k = 0; k < a.size(); ++k) {
            a[k] = k % 3 == 0 ? 255 : static_cast<unsigned char>(random());
            b[k] = k % 3 == 0 ? 255 : k % 3 == 1 ? 0 : static_cast<unsigned char>(random());
        }
        std::vector<unsigned char> out(count + 1, 0xA5);
        const std::uint64_t done =
            kel_scale_pair_means_vector(a.data(), b.data(), count, out.data());
        ASSERT_LE(done, count);
        for (std::uint64_t i = 0; i < done; ++i) {
            ASSERT_EQ(out[i], (a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1] + 2) >> 2)
                << count << " " << i;
        }
        EXPECT_EQ(out[done], 0xA5);
    }
}

}  // namespace
}  // namespace kel
