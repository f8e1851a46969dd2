/*
 * Compares built rows byte for byte with the device page they come from. Pages hold counting
 * bytes, so neighbouring bytes differ and a shifted pixel shows up. Quarter turns are checked for
 * every row and pixel, the half turn for its first output row.
 */
#include "FWKImageProcess/MRVSIPRotation.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The row builder's precomputed offsets give what the per-pixel turn formula gives.
TEST(MRVSIPRotationTest, QuarterTurnMapMatchesTheFormulaEverywhere) {
    // The 37 output rows of the fifth size exceed one band of 32 and so force a refill; the sizes
    // with one output row cover the case without a row step.
    const std::uint64_t sizes[][2] = {{3, 4}, {4, 3}, {1, 9}, {9, 1}, {101, 37}, {1, 1}};
    for (const std::int32_t angle : {90, 270}) {
        for (const auto& size : sizes) {
            const std::uint64_t w = size[0];  // output row width = device rows
            const std::uint64_t h = size[1];  // output rows = device columns
            SCOPED_TRACE(testing::Message() << angle << " " << w << "x" << h);
            // Sizes 1 and 3 have copy branches of their own, while 2 takes the general one.
            for (const std::uint64_t pixel : {1u, 3u, 2u}) {
                std::vector<std::uint8_t> page(w * h * pixel);
                std::iota(page.begin(), page.end(), 0);
                MRVSIPRotation rotation(angle, w, h, pixel);
                std::vector<std::uint8_t> row(w * pixel);
                for (std::uint64_t r = 0; r < h; ++r) {
                    rotation.buildRow(page.data(), r, row.data());
                    for (std::uint64_t x = 0; x < w; ++x) {
                        std::uint64_t column = 0;
                        std::uint64_t deviceRow = 0;
                        MRVSIPRotation::quarterTurnSource(angle, w, h, x, r, column, deviceRow);
                        // Plain index arithmetic, independent of the sines and cosines: an error
                        // common to the tables and the formula they are sampled from would still
                        // be caught. At 90 degrees row 0 reads the last device column, at 270 the
                        // first.
                        const std::uint64_t want = angle == 90 ? h - 1 - r : r;
                        ASSERT_EQ(column, want);
                        ASSERT_EQ(deviceRow, angle == 90 ? x : w - 1 - x);
                        for (std::uint64_t b = 0; b < pixel; ++b) {
                            ASSERT_EQ(row[x * pixel + b],
                                      page[pixel * (deviceRow * h + column) + b]);
                        }
                    }
                }
            }
        }
    }
}

TEST(MRVSIPRotationTest, HalfTurnReversesWholePixelsOfAnySize) {
    // 3 rows of 4 pixels: output row 0 is device row 2 with its pixels reversed.
    for (const std::uint64_t pixel : {1u, 2u, 3u, 4u}) {
        std::vector<std::uint8_t> page(4 * 3 * pixel);
        std::iota(page.begin(), page.end(), 0);
        MRVSIPRotation rotation(180, 4, 3, pixel);
        std::vector<std::uint8_t> row(4 * pixel);
        rotation.buildRow(page.data(), 0, row.data());
        for (std::uint64_t k = 0; k < 4; ++k) {
            for (std::uint64_t b = 0; b < pixel; ++b) {
                // For k = 0 the source is pixel 2 * 4 + 3 = 11, the last of the page's 12.
                EXPECT_EQ(row[k * pixel + b], page[(2 * 4 + (3 - k)) * pixel + b]) << pixel;
            }
        }
    }
}

}  // namespace
