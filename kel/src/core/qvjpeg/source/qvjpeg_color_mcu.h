// YCbCr-to-RGB conversion of decoded MCUs in the coefficient domain: the chroma terms of the
// conversion are transformed with the blocks, so each chroma block is inverse transformed once.
#pragma once

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// floor((t + 256) / 512) for t >= 0 and floor((t - 256) / 512) below: not symmetric about 0.
inline std::int32_t scaled_by_512(std::int64_t t) {
    return static_cast<std::int32_t>(t >= 0 ? (t + 256) >> 9 : (t - 256) >> 9);
}

// R', G', B' offsets of a Cb, Cr pair; G' replaces Cb, B' replaces Cr, R' goes to `red`.
void chroma_to_offsets(qvjpeg_block* cb, qvjpeg_block* cr, qvjpeg_block* red);
// The three blocks of a 4:4:4 MCU become R, G and B.
void ycc_to_rgb_444(qvjpeg_block* y, qvjpeg_block* cb, qvjpeg_block* cr);

// Samples of a 16-wide MCU of `lines` lines (16 for 4:2:0, 8 for 4:2:2) from its luminance
// blocks and the three offset blocks, into the R, G and B lines at `out`.
void write_rgb_mcu(const qvjpeg_block* luma, const qvjpeg_block* red, const qvjpeg_block* green,
                   const qvjpeg_block* blue, int lines, std::uint8_t* const* out,
                   std::uint64_t stride);

}  // namespace qvjpeg
