/*
 * Builds engine chains that paint the edges of a page, with or without a band across its middle.
 * The plain frame is a single paint operation; the band variant splits the page into two crops,
 * paints each with its own margins and stacks the results. Both return null as soon as the colour
 * vector cannot be filled or the page is null.
 */
#include "kel/src/core/paintframe/testing/kel_frameerasing.h"

#include "kel/src/core/align/public/kel_aligny.h"
#include "kel/src/core/branch/public/kel_branch.h"
#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/paintframe/public/kel_paintframe.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel::frame_erasing {

namespace {

// The front end always paints with four equal values, one per possible channel.
bool fill_color(KEL_Vector<unsigned int>& color, unsigned int value) {
    return color.assign(4, value);
}

}  // namespace

KEL_Engine* frame(KEL_Manager& job, KEL_Engine* page, unsigned long top, unsigned long bottom,
                  unsigned long left, unsigned long right, unsigned int value) {
    KEL_Vector<unsigned int> color(job);
    if (page == nullptr || !fill_color(color, value)) {
        return nullptr;
    }
    return KEL_PaintFrame(job).engine(page, top, bottom, left, right, color);
}

KEL_Engine* frame_band(KEL_Manager& job, KEL_Engine* page, unsigned long margin_h,
                       unsigned long margin_v, unsigned long inner, unsigned int value) {
    KEL_Vector<unsigned int> color(job);
    if (page == nullptr || page->header() == nullptr || !fill_color(color, value)) {
        return nullptr;
    }
    const std::uint64_t width = page->header()->width;
    const std::uint64_t height = page->header()->height;
    KEL_Vector<KEL_Engine*> halves = KEL_Branch(job).engine(page, 2);
    if (halves.size() != 2) {
        return nullptr;
    }
    KEL_Crop crop(job);
    KEL_PaintFrame paint(job);
    KEL_Engine* upper = crop.engine(halves[0], 0, 0, width, height / 2);
    // The bottom margin of this half and the top margin of the lower one touch at the seam, and
    // together they form the band.
    upper = upper != nullptr ? paint.engine(upper, margin_v, inner / 2, margin_h, margin_h, color)
                             : nullptr;
    // Subtracting instead of halving again keeps the odd row: 101 rows split into 50 and 51.
    KEL_Engine* lower = crop.engine(halves[1], 0, height / 2, width, height - height / 2);
    // The odd band row goes here too: inner = 5 paints 2 rows above the seam and 3 below.
    lower = lower != nullptr
                ? paint.engine(lower, inner - inner / 2, margin_v, margin_h, margin_h, color)
                : nullptr;
    if (upper == nullptr || lower == nullptr) {
        return nullptr;
    }
    // Slot order decides the stacking, so the upper half has to stay in slot 0.
    halves[0] = upper;
    halves[1] = lower;
    return KEL_AlignY(job).engine(halves);
}

}  // namespace kel::frame_erasing
