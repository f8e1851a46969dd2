/*
 * Builds the row-widening pass: row_pass() gets KEL_ScaleWidthPPEEngine as its engine template,
 * together with the source, target width and fixed flag.
 */
#include "kel/src/core/scale/public/kel_scalewidthppe.h"

#include "kel/src/core/scale/public/kel_scalewidthppeengine.h"
#include "kel/src/core/scale/source/kel_scalerowpass.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthPPE::engine(KEL_Engine* src, unsigned long width, bool fixed) {
    return row_pass<KEL_ScaleWidthPPEEngine>(src, width, fixed,
                                             {"KEL_ScaleWidthPPE::engine()", __FILE__, __LINE__});
}

}  // namespace kel
