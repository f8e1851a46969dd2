/*
 * Hands a height change that blends two neighbouring rows to height_pass(), which settles the
 * simple cases and picks the engine's template arguments.
 */
#include "kel/src/core/scale/public/kel_scaleheightli.h"

#include "kel/src/core/scale/public/kel_scaleheightliengine.h"
#include "kel/src/core/scale/source/kel_scaleheightpass.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightLI::engine(KEL_Engine* src, unsigned long height, bool fixed) {
    return height_pass<KEL_ScaleHeightLIEngine>(
        src, height, fixed, {"KEL_ScaleHeightLI::engine()", __FILE__, __LINE__});
}

}  // namespace kel
