/*
 * Scales both axes by chaining two engines: the height pass reads src, and the width pass reads
 * the height pass's output.
 */
#include "kel/src/core/scale/public/kel_scaleiar.h"

#include "kel/src/core/scale/public/kel_scaleheightiar.h"
#include "kel/src/core/scale/public/kel_scalewidthiar.h"

namespace kel {

KEL_Engine* KEL_ScaleIAR::engine(KEL_Engine* src, unsigned long x_factor, unsigned long y_factor) {
    KEL_Engine* rows = KEL_ScaleHeightIAR(manager()).engine(src, y_factor);
    return KEL_ScaleWidthIAR(manager()).engine(rows, x_factor);
}

}  // namespace kel
