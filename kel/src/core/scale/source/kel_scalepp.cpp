/*
 * Resizes an image on both axes by feeding one coverage pass into another, a height pass and a
 * width pass, ordered by whether the height shrinks.
 */
#include "kel/src/core/scale/public/kel_scalepp.h"

#include "kel/src/core/scale/public/kel_scaleheightpp.h"
#include "kel/src/core/scale/public/kel_scalewidthpp.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScalePP::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                bool fixed) {
    if (!check_source(src, {"KEL_ScalePP::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    // A shrinking height goes first, so that the width pass has fewer rows to work on; an equal or
    // growing height goes last for the same reason.
    if (src->header()->height > height) {
        KEL_Engine* rows = KEL_ScaleHeightPP(manager()).engine(src, height, fixed);
        return KEL_ScaleWidthPP(manager()).engine(rows, width, fixed);
    }
    KEL_Engine* columns = KEL_ScaleWidthPP(manager()).engine(src, width, fixed);
    return KEL_ScaleHeightPP(manager()).engine(columns, height, fixed);
}

}  // namespace kel
