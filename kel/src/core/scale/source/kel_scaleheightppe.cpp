/*
 * Sends an enlargement by area coverage through height_pass(), which handles equal heights and
 * single rows before any engine is built.
 */
#include "kel/src/core/scale/public/kel_scaleheightppe.h"

#include "kel/src/core/scale/public/kel_scaleheightppeengine.h"
#include "kel/src/core/scale/source/kel_scaleheightpass.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightPPE::engine(KEL_Engine* src, unsigned long height, bool fixed) {
    return height_pass<KEL_ScaleHeightPPEEngine>(
        src, height, fixed, {"KEL_ScaleHeightPPE::engine()", __FILE__, __LINE__});
}

}  // namespace kel
