// Forward DCT of the encoder: two integer passes, each writing its results as columns, so that
// the second pass leaves the block in natural order. A pass works on all eight rows at once
// (lane r = row r) over a transposed copy, which the compiler turns into vector code.
// The first pass works on samples scaled by 2^kCoefficientFractionBits and both passes keep that
// scale, and the factors carry 13 fraction bits, rounded: whole-unit results and 10-bit factors
// cut short cost several dB at the finest quantisation. Intermediate values stay
// within 32 bits for inputs up to +-8192 (the second pass sees at most +-4096), so 32-bit lanes
// give the results of 64-bit products.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

constexpr int kBits = 13;
constexpr std::int32_t kHalf = 1 << (kBits - 1);
// 1/sqrt(2), sqrt(2)cos(pi/8), sqrt(2)cos(3pi/8) and 1/(2cos(k pi/16)) for k = 1, 7, 3, 5.
constexpr std::int32_t kC4 = 5793, kC2 = 10703, kC6 = 4433;
constexpr std::int32_t kD1 = 4176, kD7 = 20995, kD3 = 4926, kD5 = 7373;

// out[k * 8 + r] = coefficient k of row r of `in` times 2^In, divided by 2^(Out - kBits - 1).
template <int In, int Out>
QVJPEG_VECTOR_CLONES void fdct_pass(const std::int32_t* in, std::int32_t* out) {
    constexpr std::int32_t kRound = 1 << (Out - 1);
    std::int32_t t[64];
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) t[j * 8 + r] = in[r * 8 + j] * (1 << In);
    const std::int32_t *x0 = t, *x1 = t + 8, *x2 = t + 16, *x3 = t + 24;
    const std::int32_t *x4 = t + 32, *x5 = t + 40, *x6 = t + 48, *x7 = t + 56;
    for (int r = 0; r < 8; ++r) {
        const std::int32_t s07 = x0[r] + x7[r], s16 = x1[r] + x6[r], s25 = x2[r] + x5[r],
                           s34 = x3[r] + x4[r];
        const std::int32_t d07 = x0[r] - x7[r], d16 = x1[r] - x6[r], d25 = x2[r] - x5[r],
                           d34 = x3[r] - x4[r];

        const std::int32_t g = (s16 - s25) * kC2;
        const std::int32_t h = (s07 - s34) * kC6;
        const std::int32_t i = ((h - g + kHalf) >> kBits) * kC4;
        out[0 * 8 + r] = ((s07 + s34 + s16 + s25) * kC4 + kRound) >> Out;
        out[4 * 8 + r] = ((s07 + s34 - s16 - s25) * kC4 + kRound) >> Out;
        out[2 * 8 + r] = (i + g + h + kRound) >> Out;
        out[6 * 8 + r] = (i + kRound) >> Out;

        const std::int32_t t07 = d07 * kD1, t34 = d34 * kD7, t16 = d16 * kD3, t25 = d25 * kD5;
        const std::int32_t d = ((t07 - t34 + kHalf) >> kBits) * kC6;
        const std::int32_t e = ((t16 - t25 + kHalf) >> kBits) * kC2;
        const std::int32_t f = ((d - e + kHalf) >> kBits) * kC4;
        const std::int32_t w = ((t07 + t34 - t16 - t25 + kHalf) >> kBits) * kC4;
        out[1 * 8 + r] = (t16 + t25 + t07 + t34 + d + e + f + kRound) >> Out;
        out[3 * 8 + r] = (w + d + e + f + kRound) >> Out;
        out[5 * 8 + r] = (w + f + kRound) >> Out;
        out[7 * 8 + r] = (f + kRound) >> Out;
    }
}

}  // namespace

void _initFdct(qvjpeg_info* info) { info->fdct_func = _dct_original; }

void _dct_original(qvjpeg_info*, qvjpeg_block* block, int) {
    std::int32_t work[64];
    fdct_pass<kCoefficientFractionBits, kBits + 1>(block->coef, work);
    fdct_pass<0, kBits + 1>(work, block->coef);
}

}  // namespace qvjpeg
