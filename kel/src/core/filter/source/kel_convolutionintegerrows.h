#pragma once

#include <cstdint>

#include "kel/src/framework/utility/public/kel_fixedreal.h"

// Integer row loops of the 8-bit convolution engines for kernels whose coefficients are small
// multiples of a power of two, as sharpening kernels are (-1 and 9; -0.25 and 2). Each
// coefficient is numerator x 2^-shift with a 16-bit numerator, and every product of a sample
// with it and every partial sum is then exact in double and in the 24-bit fixed point alike:
// the engines' sums are sum x 2^-shift of the integer sum, whatever the order of the terms, and
// their rounding and clamping come to integer steps on it. These loops give the engines'
// samples bit for bit.
namespace kel::convolution_rows {

// Two taps for one 16-bit multiply-add: where their samples start (window row and sample
// offset into it) and their numerators, the first in the low half.
struct TapPair {
    std::uint64_t first_row;
    std::uint64_t first_offset;
    std::uint64_t second_row;
    std::uint64_t second_offset;
    std::int32_t numerators;
};

struct IntegerKernel {
    const TapPair* pairs = nullptr;
    std::uint64_t pair_count = 0;
    unsigned shift = 0;
    bool absolute = false;  // the magnitude of the sum, not the sum, is limited and rounded
};

// Numerators over 2^shift for a kernel of n coefficients, double or 24-bit fixed point; false
// when the kernel has no such form (a numerator past 16 bits,
// or 8-bit sums that could leave 32 bits).
bool integer_numerators(const double* coefficients, std::uint64_t n, std::int16_t* numerators,
                        unsigned& shift);
bool integer_numerators(const KEL_FixedReal* coefficients, std::uint64_t n,
                        std::int16_t* numerators, unsigned& shift);

// The non-zero taps of a kernel width taps wide (numerators in row order), paired; the last
// pair of an odd count repeats its tap with numerator 0. pairs holds (n + 1) / 2 entries;
// the number used is returned.
std::uint64_t pair_taps(const std::int16_t* numerators, std::uint64_t n, std::uint64_t width,
                        std::uint64_t channels, TapPair* pairs);

// n output samples from the window rows: sample t sums the pairs' samples at offset + t.
using Row = void (*)(const IntegerKernel& kernel, const unsigned char* const* rows,
                     unsigned char* out, std::uint64_t n);

// Samples from to n - 1, one at a time: the whole row where there are no vector loops, and
// what the vector loops leave.
void row_tail(const IntegerKernel& kernel, const unsigned char* const* rows, unsigned char* out,
              std::uint64_t from, std::uint64_t n);
// The fastest loop on this processor.
Row best_row();

// Every vector loop of this build, for the tests: SSE2, and AVX2 when the processor has it
// (null otherwise).
struct Loops {
    Row sse2;
    Row avx2;
};
Loops loops();

}  // namespace kel::convolution_rows
