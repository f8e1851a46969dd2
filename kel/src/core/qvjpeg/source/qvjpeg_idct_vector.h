// The vector build of the fast full-size inverse DCT.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// The fast inverse DCT of 64 dequantised coefficients in place, in 32-bit vector lanes; false,
// with the coefficients untouched, for a block whose values could leave 32 bits on the way.
bool idct_fast_lanes(std::int32_t* coef);

// The first pass of the 4x4 reduced inverse DCT, all eight columns at once: row r of `work`
// gets output r of every column (column 4's are never used); false, with `work` untouched, for
// a block whose sums could leave 32 bits.
bool idct4_columns_lanes(const std::int32_t* coef, std::int64_t (*work)[8]);

// The same first pass in 64-bit scalar arithmetic, for any block (column 4 left alone).
void idct4_columns_scalar(const std::int32_t* coef, std::int64_t (*work)[8]);

// The same transform in 64-bit scalar arithmetic, for any block; `dequant` multiplies the
// coefficients as they are read when it is not null.
void idct_fast_scalar(std::int32_t* coef, const std::int32_t* dequant);

}  // namespace qvjpeg
