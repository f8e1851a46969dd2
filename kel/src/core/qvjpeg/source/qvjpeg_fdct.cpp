// Forward DCT of the encoder: two integer passes, each writing its results as columns, so that
// the second pass leaves the block in natural order.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// One row x0..x7 of `in` to column `col` of `out`.
inline void fdct_row(const std::int32_t* x, std::int32_t* out, int col) {
    const std::int32_t s07 = x[0] + x[7], s16 = x[1] + x[6], s25 = x[2] + x[5], s34 = x[3] + x[4];
    const std::int32_t d07 = x[0] - x[7], d16 = x[1] - x[6], d25 = x[2] - x[5], d34 = x[3] - x[4];

    const std::int64_t g = std::int64_t{s16 - s25} * 1337;
    const std::int64_t h = std::int64_t{s07 - s34} * 554;
    const std::int64_t i = ((h - g + 512) >> 10) * 724;
    out[0 * 8 + col] =
        static_cast<std::int32_t>((std::int64_t{s07 + s34 + s16 + s25} * 724 + 1024) >> 11);
    out[4 * 8 + col] =
        static_cast<std::int32_t>((std::int64_t{s07 + s34 - s16 - s25} * 724 + 1024) >> 11);
    out[2 * 8 + col] = static_cast<std::int32_t>((i + g + h + 1024) >> 11);
    out[6 * 8 + col] = static_cast<std::int32_t>((i + 1024) >> 11);

    const std::int64_t t07 = std::int64_t{d07} * 522, t34 = std::int64_t{d34} * 2624;
    const std::int64_t t16 = std::int64_t{d16} * 615, t25 = std::int64_t{d25} * 921;
    const std::int64_t d = ((t07 - t34 + 512) >> 10) * 554;
    const std::int64_t e = ((t16 - t25 + 512) >> 10) * 1337;
    const std::int64_t f = ((d - e + 512) >> 10) * 724;
    const std::int64_t w = ((t07 + t34 - t16 - t25 + 512) >> 10) * 724;
    out[1 * 8 + col] = static_cast<std::int32_t>((t16 + t25 + t07 + t34 + d + e + f + 1024) >> 11);
    out[3 * 8 + col] = static_cast<std::int32_t>((w + d + e + f + 1024) >> 11);
    out[5 * 8 + col] = static_cast<std::int32_t>((w + f + 1024) >> 11);
    out[7 * 8 + col] = static_cast<std::int32_t>((f + 1024) >> 11);
}

}  // namespace

void _initFdct(qvjpeg_info* info) { info->fdct_func = _dct_original; }

void _dct_original(qvjpeg_info*, qvjpeg_block* block, int) {
    std::int32_t work[64];
    for (int r = 0; r < 8; ++r) fdct_row(block->coef + r * 8, work, r);
    for (int r = 0; r < 8; ++r) fdct_row(work + r * 8, block->coef, r);
}

}  // namespace qvjpeg
