// Forward DCT of the encoder: two integer passes, each writing its results as columns, so that
// the second pass leaves the block in natural order. A pass works on all eight rows at once
// (lane r = row r) over a transposed copy, which the compiler turns into vector code.
// Intermediate values stay within 32 bits for inputs up to +-2048 (the encoder's centred 8-bit
// samples are within +-128), so 32-bit lanes give the results of 64-bit products.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// out[k * 8 + r] = coefficient k of row r of `in`.
QVJPEG_VECTOR_CLONES void fdct_pass(const std::int32_t* in, std::int32_t* out) {
    std::int32_t t[64];
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) t[j * 8 + r] = in[r * 8 + j];
    const std::int32_t *x0 = t, *x1 = t + 8, *x2 = t + 16, *x3 = t + 24;
    const std::int32_t *x4 = t + 32, *x5 = t + 40, *x6 = t + 48, *x7 = t + 56;
    for (int r = 0; r < 8; ++r) {
        const std::int32_t s07 = x0[r] + x7[r], s16 = x1[r] + x6[r], s25 = x2[r] + x5[r],
                           s34 = x3[r] + x4[r];
        const std::int32_t d07 = x0[r] - x7[r], d16 = x1[r] - x6[r], d25 = x2[r] - x5[r],
                           d34 = x3[r] - x4[r];

        const std::int32_t g = (s16 - s25) * 1337;
        const std::int32_t h = (s07 - s34) * 554;
        const std::int32_t i = ((h - g + 512) >> 10) * 724;
        out[0 * 8 + r] = ((s07 + s34 + s16 + s25) * 724 + 1024) >> 11;
        out[4 * 8 + r] = ((s07 + s34 - s16 - s25) * 724 + 1024) >> 11;
        out[2 * 8 + r] = (i + g + h + 1024) >> 11;
        out[6 * 8 + r] = (i + 1024) >> 11;

        const std::int32_t t07 = d07 * 522, t34 = d34 * 2624, t16 = d16 * 615, t25 = d25 * 921;
        const std::int32_t d = ((t07 - t34 + 512) >> 10) * 554;
        const std::int32_t e = ((t16 - t25 + 512) >> 10) * 1337;
        const std::int32_t f = ((d - e + 512) >> 10) * 724;
        const std::int32_t w = ((t07 + t34 - t16 - t25 + 512) >> 10) * 724;
        out[1 * 8 + r] = (t16 + t25 + t07 + t34 + d + e + f + 1024) >> 11;
        out[3 * 8 + r] = (w + d + e + f + 1024) >> 11;
        out[5 * 8 + r] = (w + f + 1024) >> 11;
        out[7 * 8 + r] = (f + 1024) >> 11;
    }
}

}  // namespace

void _initFdct(qvjpeg_info* info) { info->fdct_func = _dct_original; }

void _dct_original(qvjpeg_info*, qvjpeg_block* block, int) {
    std::int32_t work[64];
    fdct_pass(block->coef, work);
    fdct_pass(work, block->coef);
}

}  // namespace qvjpeg
