/*
 * Tests the replacement of a 16-bit to 8-bit lookup table by arithmetic on each sample. fit_stairs
 * either derives a Stairs from a table or refuses it; stairs_row and stairs_row_scalar then turn
 * rows of 16-bit samples into bytes from that Stairs alone. Accepted tables must come back entry
 * for entry, and the two row functions must agree with each other.
 */
#include "kel/src/core/lut/public/kel_lutstairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace kel::lut_rows {
namespace {

// Entry v of a 16-bit to 8-bit table of v x scale + offset, clipped and rounded half up, the
// way the sample-type conversion builds its tables.
std::vector<unsigned char> linear_table(double scale, double offset) {
    std::vector<unsigned char> table(kStairEntries);
    for (std::uint32_t v = 0; v < kStairEntries; ++v) {
        const double x = static_cast<double>(v) * scale + offset;
        // Clipping comes before the cast, so x + 0.5 is at most 255.5 and truncates to 255 without
        // overflow. With scale 1/257, entry 128 is 0.498 and gives 0, entry 129 is 0.502 and gives
        // 1.
        table[v] = x < 0 ? 0 : x > 255 ? 255 : static_cast<unsigned char>(x + 0.5);
    }
    return table;
}

// Sample v holds the value v in native byte order, so a row computed from these bytes must equal
// the table itself.
std::vector<unsigned char> every_index() {
    std::vector<unsigned char> bytes(2 * kStairEntries);
    for (std::uint32_t v = 0; v < kStairEntries; ++v) {
        const auto index = static_cast<std::uint16_t>(v);
        std::memcpy(&bytes[2 * v], &index, 2);
    }
    return bytes;
}

struct Map {
    double scale;
    double offset;
};

TEST(LutStairs, LinearMapTablesAreComputedEntryForEntry) {
    const Map maps[] = {{1.0 / 257, 0},     {1.0 / 256, 0},      {255.0 / 65535, 0},
                        {1.0 / 128, -60.3}, {-1.0 / 257, 255.0}, {0.004, 17.3},
                        {1.0 / 300, 2.5},   {0.01, -100},        {-0.02, 600}};
    const std::vector<unsigned char> src = every_index();
    for (const Map& map : maps) {
        const std::vector<unsigned char> table = linear_table(map.scale, map.offset);
        Stairs stairs;
        // Stops the test on a refusal, since the rows below need a fitted Stairs.
        ASSERT_TRUE(fit_stairs(table.data(), stairs)) << map.scale << " " << map.offset;
        std::vector<unsigned char> row(kStairEntries);
        std::vector<unsigned char> scalar(kStairEntries);
        stairs_row(stairs, src.data(), row.data(), kStairEntries);
        stairs_row_scalar(stairs, src.data(), scalar.data(), kStairEntries);
        EXPECT_EQ(row, table) << map.scale << " " << map.offset;
        EXPECT_EQ(scalar, table) << map.scale << " " << map.offset;
    }
}

TEST(LutStairs, OtherTablesAreRefused) {
    std::vector<unsigned char> table = linear_table(1.0 / 257, 0);
    Stairs stairs;
    // Entry 40000 is 156 (40000 / 257 = 155.6) and becomes 157 among neighbours of 156; one wrong
    // entry must be enough for a refusal.
    table[40000] ^= 1;
    EXPECT_FALSE(fit_stairs(table.data(), stairs));
    std::mt19937 random(5);
    for (unsigned char& entry : table) {
        entry = static_cast<unsigned char>(random());
    }
    EXPECT_FALSE(fit_stairs(table.data(), stairs));
    // A single step, and no step at all, give no slope.
    EXPECT_FALSE(fit_stairs(linear_table(0, 9).data(), stairs));
    // Entry 65 is 0 and entry 66 is already clipped from 1000 to 255, so the table jumps just
    // once.
    EXPECT_FALSE(fit_stairs(linear_table(1000, -65000).data(), stairs));
}

// Any length, any alignment, the extremes and out-of-range steps clamped.
TEST(LutStairs, VectorRowsMatchTheScalarOnes) {
    // The spare byte lets 200 samples also start at the odd address used when at is 1.
    std::vector<unsigned char> src(2 * 200 + 1);
    std::mt19937 random(9);
    for (unsigned char& byte : src) {
        byte = static_cast<unsigned char>(random());
    }
    std::memset(src.data() + 1, 0xFF, 6);
    std::memset(src.data() + 7, 0, 6);
    // Slope times sample plus the second number can leave the range of the last two: 0.02 * 65535
    // - 300 is about 1010, and 256 * 65535 - 16777216 is -256.
    const Stairs cases[] = {{1.0f / 257, 0.5f, 0, 255},
                            {0.02f, -300.0f, 3, 250},
                            {-0.05f, 3000.5f, 0, 200},
                            {256.0f, -16777216.0f, 0, 255}};
    for (const Stairs& stairs : cases) {
        for (std::uint64_t n = 0; n <= 200; ++n) {
            for (std::uint64_t at = 0; at < 2; ++at) {
                // The extra 0xAA byte shows a write past n by one of the two functions, and keeps
                // data() usable when n is 0.
                std::vector<unsigned char> row(n + 1, 0xAA);
                std::vector<unsigned char> scalar(n + 1, 0xAA);
                stairs_row(stairs, src.data() + at, row.data(), n);
                stairs_row_scalar(stairs, src.data() + at, scalar.data(), n);
                ASSERT_EQ(row, scalar) << n << " " << at << " " << stairs.slope;
            }
        }
    }
}

}  // namespace
}  // namespace kel::lut_rows
