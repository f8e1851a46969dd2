// Coefficient-domain YCbCr-to-RGB conversion and the samples of converted MCUs.
#include "kel/src/core/qvjpeg/source/qvjpeg_color_mcu.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qvjpeg {
namespace {

// For a coefficient count f (0 to 64): per row the columns the first f zig-zag positions
// reach, and per column the rows they reach. Count 64 covers a block whose run ended at 63.
struct Extents {
    std::int32_t columns[65][8];
    std::int32_t rows[65][8];
};

constexpr Extents make_extents() {
    Extents e{};
    for (int f = 1; f <= 64; ++f) {
        for (int r = 0; r < 8; ++r) {
            e.columns[f][r] = e.columns[f - 1][r];
            e.rows[f][r] = e.rows[f - 1][r];
        }
        const int z = kZigzagOrder[f - 1];
        const int row = z / 8, column = z % 8;
        e.columns[f][row] = std::max(e.columns[f][row], column + 1);
        e.rows[f][column] = std::max(e.rows[f][column], row + 1);
    }
    return e;
}

constexpr Extents kExtents = make_extents();

int coefficient_count(const qvjpeg_block* b) { return std::clamp(b->eob, 0, 64); }

std::uint8_t clamp_sample(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v + 128, 0, 255));
}

}  // namespace

void chroma_to_offsets(qvjpeg_block* cb, qvjpeg_block* cr, qvjpeg_block* red) {
    std::memset(red->coef, 0, sizeof(red->coef));
    const int f = std::max(coefficient_count(cb), coefficient_count(cr));
    for (int r = 0; r < kExtents.rows[f][0]; ++r) {
        for (int c = 0; c < kExtents.columns[f][r]; ++c) {
            const int p = r * 8 + c;
            const std::int64_t u = cb->coef[p], v = cr->coef[p];
            red->coef[p] = scaled_by_512(718 * v);
            cb->coef[p] = scaled_by_512(-176 * u - 365 * v);
            cr->coef[p] = scaled_by_512(906 * u);
        }
    }
}

void ycc_to_rgb_444(qvjpeg_block* y, qvjpeg_block* cb, qvjpeg_block* cr) {
    const int fc = std::max(coefficient_count(cb), coefficient_count(cr));
    const int f = std::max(fc, coefficient_count(y));
    for (int r = 0; r < kExtents.rows[f][0]; ++r) {
        for (int c = 0; c < kExtents.columns[f][r]; ++c) {
            const int p = r * 8 + c;
            const std::int64_t l = y->coef[p], u = cb->coef[p], v = cr->coef[p];
            if (r < kExtents.rows[fc][0] && c < kExtents.columns[fc][r]) {
                y->coef[p] = scaled_by_512(512 * l + 718 * v);
                cb->coef[p] = scaled_by_512(512 * l - 176 * u - 365 * v);
                cr->coef[p] = scaled_by_512(512 * l + 906 * u);
            } else {
                cb->coef[p] = cr->coef[p] = y->coef[p];
            }
        }
    }
}

void write_rgb_mcu(const qvjpeg_block* luma, const qvjpeg_block* red, const qvjpeg_block* green,
                   const qvjpeg_block* blue, int lines, std::uint8_t* const* out,
                   std::uint64_t stride) {
    const int chroma_shift = lines == 16 ? 1 : 0;
    for (int y = 0; y < lines; ++y) {
        const qvjpeg_block* row_blocks = luma + (y / 8) * 2;
        const int chroma_row = (y >> chroma_shift) * 8;
        std::uint8_t* r_line = out[0] + y * stride;
        std::uint8_t* g_line = out[1] + y * stride;
        std::uint8_t* b_line = out[2] + y * stride;
        for (int x = 0; x < 16; ++x) {
            const std::int32_t l = row_blocks[x / 8].coef[(y % 8) * 8 + x % 8];
            const int o = chroma_row + x / 2;
            r_line[x] = clamp_sample(l + red->coef[o]);
            g_line[x] = clamp_sample(l + green->coef[o]);
            b_line[x] = clamp_sample(l + blue->coef[o]);
        }
    }
}

}  // namespace qvjpeg
