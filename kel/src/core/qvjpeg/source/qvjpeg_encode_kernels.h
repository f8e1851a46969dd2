// The per-block work of the baseline encoder in two builds: the portable one (the compiler
// vectorises it where it can) and one written for AVX2, taken when the processor has it.
// Both give the same results bit for bit.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

// The attribute of the functions written for AVX2.
#define QVJPEG_AVX2 __attribute__((target("avx2,tune=haswell")))

namespace qvjpeg {

// True when the AVX2 build runs here.
bool encoder_uses_avx2();

// Forward DCT of one block of centred samples, in place (see qvjpeg_fdct.cpp).
void fdct_portable(std::int32_t* coef);
void fdct_avx2(std::int32_t* coef);

// Blocks whose coefficient magnitudes (their bits or-ed together) stay below this quantise
// exactly by the reciprocal multiplier; the transform of 8-bit samples stays far below it.
constexpr std::uint32_t kReciprocalQuantizationLimit = std::uint32_t{1}
                                                       << (16 + kCoefficientFractionBits);

// Quantises the 64 coefficients of a block into out (natural order); the result has bit p set
// where out[p] is not zero.
std::uint64_t quantize_portable(const std::int32_t* coef, const qvjpeg_qtable& table,
                                std::int32_t* out);
std::uint64_t quantize_avx2(const std::int32_t* coef, const qvjpeg_qtable& table,
                            std::int32_t* out);

// The samples of an 8x8 square (rows `stride` apart) as sample - 128, row by row.
void samples_to_block_portable(const std::uint8_t* src, std::uint64_t stride, std::int32_t* out);
void samples_to_block_avx2(const std::uint8_t* src, std::uint64_t stride, std::int32_t* out);

// Splits `width` pixels of three bytes into three component lines.
void split_pixels_portable(const std::uint8_t* line, std::uint64_t width, std::uint8_t* c0,
                           std::uint8_t* c1, std::uint8_t* c2);
void split_pixels_avx2(const std::uint8_t* line, std::uint64_t width, std::uint8_t* c0,
                       std::uint8_t* c1, std::uint8_t* c2);

}  // namespace qvjpeg
