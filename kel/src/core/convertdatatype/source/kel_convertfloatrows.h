#pragma once

// Vector row loops of the general engine for float samples into unsigned char: the same double
// arithmetic as the scalar rule (widen, scale and offset, clamp to 0 .. 255 with NaN as 0, add
// 0.5, truncate), so every sample comes out as the scalar loop writes it.

#include <cstdint>

namespace kel::convert_rows {

// How a sample x becomes the value that is clamped: x + offset, x * scale, x * scale + offset.
enum class Formula { add, multiply, multiply_add };

struct Affine {
    Formula formula;
    double scale;
    double offset;
};

// The builds of the row loop: none (the caller's scalar loop), SSE2, AVX2.
enum class Isa { scalar, sse2, avx2 };

// Whether this CPU runs isa's build.
bool isa_runs(Isa isa);
// The widest build this CPU runs.
Isa best_isa();

// Converts the leading samples of the n floats at src (any alignment) into unsigned chars at
// dst with isa's build. Returns how many it did (a multiple of 16, 0 for scalar or a build the
// CPU lacks); the caller converts the rest.
std::uint64_t float_to_u8(Isa isa, const Affine& f, const unsigned char* src, unsigned char* dst,
                          std::uint64_t n);

}  // namespace kel::convert_rows
