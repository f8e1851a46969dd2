/*
 * Adds an engine that repeats each source row factor times; a factor of one returns the source,
 * and zero is left for the engine to refuse.
 */
#include "kel/src/core/scale/public/kel_scaleheightire.h"

#include "kel/src/core/scale/public/kel_scaleheightireengine.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightIRE::engine(KEL_Engine* src, unsigned long factor) {
    if (!check_source(src, {"KEL_ScaleHeightIRE::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    return finish<KEL_ScaleHeightIREEngine>(take_link(src), factor);
}

}  // namespace kel
