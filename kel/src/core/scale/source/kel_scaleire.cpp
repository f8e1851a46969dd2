/*
 * Scales both axes by chaining two engines, width first: the height pass takes the width pass's
 * result as its source.
 */
#include "kel/src/core/scale/public/kel_scaleire.h"

#include "kel/src/core/scale/public/kel_scaleheightire.h"
#include "kel/src/core/scale/public/kel_scalewidthire.h"

namespace kel {

KEL_Engine* KEL_ScaleIRE::engine(KEL_Engine* src, unsigned long x_factor, unsigned long y_factor) {
    KEL_Engine* widened = KEL_ScaleWidthIRE(manager()).engine(src, x_factor);
    return KEL_ScaleHeightIRE(manager()).engine(widened, y_factor);
}

}  // namespace kel
