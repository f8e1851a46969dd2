#pragma once

// A 16-bit to 8-bit table whose entries climb (or fall) in even steps between two clipped
// ends, as a linear map rounded to 8 bits gives: entry v is trunc(v x slope + intercept) in
// single precision, held to [low, high]. Computing it beats reading the 64 KiB table, whose
// lookups miss the first-level cache on any but smooth images. A table is only taken for a
// staircase when every one of its entries is what the row below computes; one whose steps
// the line through its first and last step misses (a rounding tie, say) keeps its lookups.

#include <cstdint>

namespace kel::lut_rows {

struct Stairs {
    float slope = 0;
    float intercept = 0;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
};

inline constexpr std::uint32_t kStairEntries = 65536;

// The staircase giving every one of the kStairEntries entries of table, if there is one.
bool fit_stairs(const unsigned char* table, Stairs& stairs);

// n 16-bit samples at src (any alignment) to their entries at dst: with AVX2 where the CPU
// has it, the rest one at a time as stairs_row_scalar does.
void stairs_row(const Stairs& stairs, const unsigned char* src, unsigned char* dst,
                std::uint64_t n);

void stairs_row_scalar(const Stairs& stairs, const unsigned char* src, unsigned char* dst,
                       std::uint64_t n);

}  // namespace kel::lut_rows
