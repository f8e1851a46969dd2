/*
 * Adds an engine that changes the height of run-coded lines by selecting whole lines; an equal
 * height returns the source as it is.
 */
#include "kel/src/core/scale/public/kel_scaleheightnnqvrle.h"

#include "kel/src/core/scale/public/kel_scaleheightnnqvrleengine.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightNNQVRLE::engine(KEL_Engine* src, unsigned long height) {
    if (!check_source(src, {"KEL_ScaleHeightNNQVRLE::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    if (height == src->header()->height) {
        return src;
    }
    return finish<KEL_ScaleHeightNNQVRLEEngine>(take_link(src), height);
}

}  // namespace kel
