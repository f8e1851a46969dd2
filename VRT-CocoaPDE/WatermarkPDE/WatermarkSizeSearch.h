// The font size at which the preview draws a watermark text: the size whose width comes
// nearest to the text's width on paper scaled down to the sheet.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace trav::watermark {

// The integer part of a width; 0 for one that is not finite.
inline std::int64_t WholeWidth(double width) {
    return std::isfinite(width) ? static_cast<std::int64_t>(width) : 0;
}

// Page points a sheet point: the integer part of half the paper's extent across the sheet
// (its width in portrait, its height in landscape) over half the sheet's width.
inline std::int64_t PreviewPaperRatio(double across, bool landscape) {
    return WholeWidth(across / (landscape ? 110.0 : 60.0) * 0.5);
}

// `width(s)` is the text's width at size s. Target J = width(F) / R, at least width(2); from
// s = 2 the first s with width(s) <= J <= width(s + 1) (integer parts), F when s + 1 reaches F
// first, 2 for F below 3. A ratio below 1 (a paper smaller than the sheet) counts as 1.
//
// Widths grow with the size, so the first such s is the first whose next width reaches J
// (below it the next width falls short, so the width at s does too): found by halving the
// sizes the steps would try, 2 to F - 2, in about ten measurements instead of up to 600.
template <class Width>
int SearchPreviewFontSize(int F, std::int64_t R, Width&& width) {
    const double ratio = static_cast<double>(std::max<std::int64_t>(R, 1));
    const std::int64_t target = std::max(WholeWidth(width(F) / ratio), WholeWidth(width(2)));
    if (F < 3) return 2;
    int low = 2, high = std::max(2, F - 2);
    const auto reaches = [&](int s) { return WholeWidth(width(s + 1)) >= target; };
    if (!reaches(high)) return F;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (reaches(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace trav::watermark
