/*
 * Passes a source engine, an output width and the choice of arithmetic to the shared row_pass
 * helper, together with the linear-interpolation engine template.
 */
#include "kel/src/core/scale/public/kel_scalewidthli.h"

#include "kel/src/core/scale/public/kel_scalewidthliengine.h"
#include "kel/src/core/scale/source/kel_scalerowpass.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthLI::engine(KEL_Engine* src, unsigned long width, bool fixed) {
    return row_pass<KEL_ScaleWidthLIEngine>(src, width, fixed,
                                            {"KEL_ScaleWidthLI::engine()", __FILE__, __LINE__});
}

}  // namespace kel
