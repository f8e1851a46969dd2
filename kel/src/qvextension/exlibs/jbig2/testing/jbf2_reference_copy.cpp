/*
 * Copies a rectangle between bitmaps by reading, combining and writing single pixels, so that its
 * result is easy to check by eye. An operator outside the known range leaves the destination
 * untouched, and pixels that fall outside either bitmap are passed over.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_reference_copy.h"

namespace {

std::uint32_t combine(std::uint32_t d, std::uint32_t s, std::int32_t op) {
    switch (op) {
        case JBF2_OP_OR:
            return d | s;
        case JBF2_OP_AND:
            return d & s;
        case JBF2_OP_XOR:
            return d ^ s;
        case JBF2_OP_XNOR:
            // Pixels are 0 or 1, so only the lowest bit is inverted.
            return (d ^ s) ^ 1U;
        // The range check in the caller leaves REPLACE as the one operator that gets here.
        default:
            return s;
    }
}

}  // namespace

void jbf2_reference_copy(JBF2Bitmap* destination, const JBF2Bitmap* source, std::int64_t sx0,
                         std::int64_t sy0, std::int64_t sx1, std::int64_t sy1, std::int64_t dx,
                         std::int64_t dy, std::int32_t op) {
    if (op < JBF2_OP_OR || op > JBF2_OP_REPLACE) {
        return;
    }
    for (std::int64_t y = sy0 < 0 ? 0 : sy0; y < sy1 && y < jbf2_bitmap_height(source); ++y) {
        for (std::int64_t x = sx0 < 0 ? 0 : sx0; x < sx1 && x < jbf2_bitmap_width(source); ++x) {
            // Measured from the unclipped sx0, so clipping does not move the picture: with sx0 =
            // -2 and dx = 5, source column 0 lands in column 7.
            const std::int64_t tx = x - sx0 + dx;
            const std::int64_t ty = y - sy0 + dy;
            if (tx < 0 || ty < 0 || tx >= jbf2_bitmap_width(destination) ||
                ty >= jbf2_bitmap_height(destination)) {
                continue;
            }
            const std::uint32_t d = jbf2_bitmap_get_pixel(destination, tx, ty);
            jbf2_bitmap_set_pixel(destination, tx, ty,
                                  combine(d, jbf2_bitmap_get_pixel(source, x, y), op));
        }
    }
}
