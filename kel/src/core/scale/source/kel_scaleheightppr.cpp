/*
 * Builds the height reduction that averages source rows, by handing KEL_ScaleHeightPPREngine to
 * height_pass with the caller's fixed flag.
 */
#include "kel/src/core/scale/public/kel_scaleheightppr.h"

#include "kel/src/core/scale/public/kel_scaleheightpprengine.h"
#include "kel/src/core/scale/source/kel_scaleheightpass.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightPPR::engine(KEL_Engine* src, unsigned long height, bool fixed) {
    return height_pass<KEL_ScaleHeightPPREngine>(
        src, height, fixed, {"KEL_ScaleHeightPPR::engine()", __FILE__, __LINE__});
}

}  // namespace kel
