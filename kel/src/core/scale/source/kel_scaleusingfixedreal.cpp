/*
 * Settles the two choices a caller may leave open, the arithmetic and the output size, then hands
 * over to the overload that takes both a size and the fixed flag. Without a flag, samples of up to
 * 8 bits use fixed point and wider ones do not. Ratios are turned into a width and height first,
 * and a failed conversion yields a null engine.
 */
#include "kel/src/core/scale/public/kel_scaleusingfixedreal.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_ScaleUsingFixedReal::engine(KEL_Engine* src, unsigned long width,
                                            unsigned long height) {
    if (!check_source(src, {"KEL_ScaleUsingFixedReal::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    return engine(src, width, height, src->header()->bits < 9);
}

KEL_Engine* KEL_ScaleUsingFixedReal::engine(KEL_Engine* src, double x_ratio, double y_ratio,
                                            bool fixed) {
    if (!check_source(src, {"KEL_ScaleUsingFixedReal::engine", __FILE__, __LINE__})) {
        return nullptr;
    }
    unsigned long width = 0;
    unsigned long height = 0;
    if (!ratio_to_size(*src->header(), x_ratio, y_ratio, width, height)) {
        return nullptr;
    }
    return engine(src, width, height, fixed);
}

}  // namespace kel
