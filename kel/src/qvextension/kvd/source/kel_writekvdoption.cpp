/*
 * Decides whether one page's zoom, resolution, rotation, offset and margin settings lie within the
 * ranges accepted for a KVD page.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdoption.h"

namespace kel {

namespace {

constexpr std::int32_t kMaxPlacement = 240000;

bool zoomOk(double zoom) { return zoom >= 8.0 && zoom <= 400.0; }

// The zoomed resolution must stay at or above the thumbnail's 12.5 dpi.
bool zoomedResolutionOk(std::uint32_t dpi, double zoom) {
    const float scaled = static_cast<float>(dpi) * 100.0f;
    // is_valid() tests the zoom first, so this never divides by zero; 49 dpi at zoom 400 gives
    // 12.25 and is refused.
    return static_cast<double>(scaled) / zoom >= 12.5;
}

}  // namespace

bool KEL_WriteKVDOption::is_valid() const {
    return zoomOk(x_zoom_) && zoomOk(y_zoom_) && zoomedResolutionOk(x_resolution_, x_zoom_) &&
           zoomedResolutionOk(y_resolution_, y_zoom_) && rotate_angle_ < 360 &&
           rotate_angle_ % 90 == 0 && x_offset_ <= kMaxPlacement && y_offset_ <= kMaxPlacement &&
           x_margin_ <= kMaxPlacement && y_margin_ <= kMaxPlacement;
}

}  // namespace kel
