/*
 * Builds the row-reducing pass: row_pass() gets KEL_ScaleWidthPPREngine as its engine template,
 * together with the source, target width and fixed flag.
 */
#include "kel/src/core/scale/public/kel_scalewidthppr.h"

#include "kel/src/core/scale/public/kel_scalewidthpprengine.h"
#include "kel/src/core/scale/source/kel_scalerowpass.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthPPR::engine(KEL_Engine* src, unsigned long width, bool fixed) {
    return row_pass<KEL_ScaleWidthPPREngine>(src, width, fixed,
                                             {"KEL_ScaleWidthPPR::engine()", __FILE__, __LINE__});
}

}  // namespace kel
