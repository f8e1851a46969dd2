/*
 * Adds the engine that widens 1-bit rows. Factor 1 returns the source untouched and unexamined; a
 * factor of 0 and unsuitable formats are left to the engine's initiate() to refuse.
 */
#include "kel/src/core/scale/public/kel_scalewidthire1bit.h"

#include "kel/src/core/scale/public/kel_scalewidthire1bitengine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthIRE1Bit::engine(KEL_Engine* src, unsigned long factor) {
    if (src == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ScaleWidthIRE1Bit::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    return finish<KEL_ScaleWidthIRE1BitEngine>(take_link(src), factor);
}

}  // namespace kel
