// YCbCr-to-RGB conversion of decoded samples. The samples are converted after the inverse DCT
// has clamped them and the chroma has been enlarged, as the outside decoders do: a conversion
// in the coefficient domain adds chroma to luminance beyond the sample range and gives other
// colours wherever the transform rings past it (saturated colours, white on black).
#pragma once

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// Y, Cb and Cr samples become R, G and B in place, with the 16-bit fixed-point factors of the
// outside decoders, so that the colours agree with theirs.
void ycc_samples_to_rgb(std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, std::uint64_t n);

}  // namespace qvjpeg
