/*
 * Adds the two-axis bilinear reduction to an engine chain, or hands the source back when the size
 * stays the same.
 */
#include "kel/src/core/scale/public/kel_scaleshrinkli.h"

#include "kel/src/core/scale/public/kel_scaleshrinkliengine.h"
#include "kel/src/core/scale/source/kel_scaleheightpass.h"

namespace kel {

KEL_Engine* KEL_ScaleShrinkLI::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                      bool fixed) {
    const KEL_ScaleSite site{"KEL_ScaleShrinkLI::engine()", __FILE__, __LINE__};
    if (!check_source(src, site)) {
        return nullptr;
    }
    // Both axes must match: a size equal on one axis goes on to the engine, whose refuses_size()
    // rejects it.
    if (width == src->header()->width && height == src->header()->height) {
        return src;
    }
    return typed_pass<KEL_ScaleShrinkLIEngine>(src, fixed, site, width, height);
}

}  // namespace kel
