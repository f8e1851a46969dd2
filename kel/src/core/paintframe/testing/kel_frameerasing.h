#pragma once

// Test and driver support: the scan front end's two frame-erasing chains, built from the
// library's operations the way the front end builds them.

#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel::frame_erasing {

// The page with top, bottom, left and right painted in value (every channel).
KEL_Engine* frame(KEL_Manager& job, KEL_Engine* page, unsigned long top, unsigned long bottom,
                  unsigned long left, unsigned long right, unsigned int value);

// The frame plus a band of inner rows across the middle: the page fanned out in two, the
// upper half (H / 2 rows) painted with top margin_v and bottom inner / 2, the lower half
// with top inner - inner / 2 and bottom margin_v, both with left and right margin_h, and
// joined again upper half first. Null when any step is refused.
KEL_Engine* frame_band(KEL_Manager& job, KEL_Engine* page, unsigned long margin_h,
                       unsigned long margin_v, unsigned long inner, unsigned int value);

}  // namespace kel::frame_erasing
