// The vector build of the fast full-size inverse DCT.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// The fast inverse DCT of 64 dequantised coefficients in place, in 32-bit vector lanes; false,
// with the coefficients untouched, for a block whose values could leave 32 bits on the way.
bool idct_fast_lanes(std::int32_t* coef);

// The 4x4 reduced inverse DCT in place (rows 0 to 3, columns 0 to 3), in 16-bit vector lanes;
// false, with the coefficients untouched, for a block whose inputs of either pass leave +-2^14.
bool idct_4x4_lanes(std::int32_t* coef);

// The same in 64-bit scalar arithmetic, for any block.
void idct_4x4_scalar(std::int32_t* coef);

// The 2x2 reduced inverse DCT in place (rows 0 and 1, columns 0 and 1) likewise.
bool idct_2x2_lanes(std::int32_t* coef);
void idct_2x2_scalar(std::int32_t* coef);

// The same transform in 64-bit scalar arithmetic, for any block; `dequant` multiplies the
// coefficients as they are read when it is not null.
void idct_fast_scalar(std::int32_t* coef, const std::int32_t* dequant);

}  // namespace qvjpeg
