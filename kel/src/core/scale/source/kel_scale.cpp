/*
 * Turns a pair of scale ratios into a whole output width and height, then hands these to the
 * size-based engine() overload. The source is checked first because its header supplies the input
 * size. A refused ratio or size sets an invalid-parameter status and ends the call with a null
 * engine.
 */
#include "kel/src/core/scale/public/kel_scale.h"

#include <cmath>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

// trunc(size x ratio + 0.5000000000001), raised to 1; false when it does not fit 64 bits.
bool scaled_size(std::uint64_t size, double ratio, unsigned long& out) {
    // The addend is a trace above one half, so a product just short of a half still rounds up.
    const double scaled = static_cast<double>(size) * ratio + 0.5000000000001;
    // The limit is 2^64; the negated comparison also turns away a NaN.
    if (!(scaled < 18446744073709551616.0)) {
        return false;
    }
    out = static_cast<unsigned long>(scaled);
    if (out == 0) {
        out = 1;
    }
    return true;
}

bool usable_ratio(double ratio) { return std::isfinite(ratio) && ratio > 0; }

}  // namespace

KEL_Engine* KEL_Scale::engine(KEL_Engine* src, double ratio_x, double ratio_y) {
    if (!check_source(src, {"KEL_Scale::engine", __FILE__, __LINE__})) {
        return nullptr;
    }
    unsigned long width = 0;
    unsigned long height = 0;
    if (!ratio_to_size(*src->header(), ratio_x, ratio_y, width, height)) {
        return nullptr;
    }
    return engine(src, width, height);
}

bool KEL_Scale::ratio_to_size(const KEL_Header& header, double ratio_x, double ratio_y,
                              unsigned long& width, unsigned long& height) {
    // A NaN passes a plain "<= 0" test, and a size past 64 bits has no defined conversion.
    if (!usable_ratio(ratio_x) || !usable_ratio(ratio_y) ||
        !scaled_size(header.width, ratio_x, width) ||
        !scaled_size(header.height, ratio_y, height)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Scale::ratio_to_size()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
