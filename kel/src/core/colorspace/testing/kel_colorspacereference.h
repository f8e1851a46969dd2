#pragma once

// Test only: what a conversion of one pixel should give, computed straight from the plan's
// kind: the plan's 1-D table, its matrix with the chroma offsets, gray replication, the
// integer HSL converters, and for grid tables the point converters the table was sampled
// from, applied to the pixel itself.

#include <cstdint>
#include <vector>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::colorspace_test {

// The twelve colour types that take part in conversion.
const std::vector<const KEL_ColorType*>& convertible_types();

// Converts pixels (samples of 8 or 16 bits, from's channels each) to `to`'s channels and gives
// the kind of the pair's plan at that depth (one plan serves both).
std::vector<unsigned> reference(KEL_Manager& manager, const KEL_ColorType* from,
                                const KEL_ColorType* to, unsigned bits,
                                const std::vector<unsigned>& pixels, std::uint32_t& kind);

}  // namespace kel::colorspace_test
