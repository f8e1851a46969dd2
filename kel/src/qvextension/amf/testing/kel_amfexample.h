#pragma once

// Test and tool support: the two-layer example page (a gray JPEG at the bottom, an s_rgb
// colour painted through an MMR-coded mask over it) and the plain write of a page.

#include <cstdint>
#include <vector>

#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

namespace kel {

class KEL_Engine;
class KEL_Manager;
class KEL_MLTImage;
class KEL_OutputStorage;

namespace amf_example {

// 1-bit rows, a set bit paints the colour.
struct Mask {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::vector<std::uint8_t> rows;
};

// The colour painted through the mask and where the mask lies on the page.
inline constexpr unsigned int kRed = 200, kGreen = 30, kBlue = 40;
inline constexpr long kMaskX = 4, kMaskY = 2;

// The w x h region at (x, y).
KEL_MLTData::Region rectangle(long x, long y, std::uint64_t w, std::uint64_t h);
// A gray or s_rgb JPEG stream passed on coded, described by its own header (the bytes must
// outlive it); null (status recorded) for other streams.
KEL_Engine* jpeg_source(KEL_Manager& job, const std::vector<std::uint8_t>& jpeg);
// The mask's rows as a raw 1-bit source (the rows must outlive it).
KEL_Engine* mask_rows(KEL_Manager& job, const Mask& mask);

// Both byte blocks must outlive the page; null (status recorded) on failure.
KEL_MLTImage* make_page(KEL_Manager& job, const std::vector<std::uint8_t>& jpeg, const Mask& mask);

// Writes the page (taken over) at 300 x 300 dpi; false when the job recorded an error.
bool write_page(KEL_Manager& job, KEL_MLTImage* page, KEL_OutputStorage* storage);

}  // namespace amf_example
}  // namespace kel
