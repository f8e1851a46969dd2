/*
 * Chains the two nearest-neighbour passes for run-length sources, after checking the source. When
 * the height shrinks, its pass goes first and leaves the width pass fewer lines to work on; an
 * equal or greater height is handled after the width.
 */
#include "kel/src/core/scale/public/kel_scalennqvrle.h"

#include "kel/src/core/scale/public/kel_scaleheightnnqvrle.h"
#include "kel/src/core/scale/public/kel_scalewidthnnqvrle.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleNNQVRLE::engine(KEL_Engine* src, unsigned long width, unsigned long height) {
    if (!check_source(src, {"KEL_ScaleNNQVRLE::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    if (src->header()->height > height) {
        KEL_Engine* lines = KEL_ScaleHeightNNQVRLE(manager()).engine(src, height);
        return KEL_ScaleWidthNNQVRLE(manager()).engine(lines, width);
    }
    KEL_Engine* runs = KEL_ScaleWidthNNQVRLE(manager()).engine(src, width);
    return KEL_ScaleHeightNNQVRLE(manager()).engine(runs, height);
}

}  // namespace kel
