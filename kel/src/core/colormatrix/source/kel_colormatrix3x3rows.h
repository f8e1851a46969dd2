#pragma once

#include <cstddef>
#include <cstdint>

// Vector row loops of the 3 x 3 colour matrix engine for its two hot cases: 8-bit samples in
// 24-bit fixed point and 16-bit samples in double. Each loop does the pixels it can and
// returns their count; the engine's own per-pixel loop does the rest, so the results are those
// of that loop, bit for bit.
namespace kel::colormatrix_rows {

// The loops stream a page's rows from memory once. Asking for the source this far ahead of
// the loads keeps more of it in flight than the processor's own prefetching does, most of all
// while other cores load the memory, and near a row's end it starts on the rows that usually
// follow in the same block. A prefetch never faults, wherever it points, so the address is
// formed as a number: it may lie past the row.
constexpr std::size_t source_prefetch_distance = 2048;

inline void prefetch_source(const unsigned char* at) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) +
                                                     source_prefetch_distance));
}

// The raw fixed-point coefficients split for 32-bit lanes: raw = high * 2^15 + low with
// 0 <= low < 2^15, so that every product of an 8-bit sample with high or low fits 32 bits.
// The offsets' high parts carry the rounding of the final shift.
struct Split8 {
    std::int16_t high[9];
    std::int16_t low[9];
    std::int32_t offset_high[3];
    std::int16_t offset_low[3];
};

// False when a raw coefficient lies outside [-2^30, 2^30) or a raw offset outside
// [-2^45, 2^45): the split would not be exact, and only the per-pixel loop serves them.
bool split8(const long matrix[9], const long offset[3], Split8& split);

// The fastest loop for split coefficients on this processor, null where there is none.
using Row8 = std::uint64_t (*)(const Split8& split, const unsigned char* src, unsigned char* dst,
                               std::uint64_t width);
Row8 best_row8();

// The same for 16-bit samples (rows of bytes, not necessarily aligned) and double
// coefficients: the matrix row after row, then the three offsets.
using Row16 = std::uint64_t (*)(const double matrix[9], const double offset[3],
                                const unsigned char* src, unsigned char* dst, std::uint64_t width);
Row16 best_row16();

// Every loop this build has, for the tests: the SSE2 ones, and the AVX2 and AVX-512 ones
// (the 16-bit one also with AVX-512's 52-bit integer multiply-add) when the processor has them
// (null otherwise).
struct Loops {
    Row8 row8_sse2;
    Row8 row8_avx2;
    Row8 row8_avx512;
    Row16 row16_sse2;
    Row16 row16_avx2;
    Row16 row16_avx512;
    Row16 row16_ifma;
};
Loops loops();

}  // namespace kel::colormatrix_rows
