/*
 * Enlarges row width by a whole factor, choosing the implementation by bit depth: 1-bit rows go to
 * the packed-bit version and all others to the whole-byte one. The source is checked first because
 * its header is read for that choice.
 */
#include "kel/src/core/scale/public/kel_scalewidthire.h"

#include "kel/src/core/scale/public/kel_scalewidthire1bit.h"
#include "kel/src/core/scale/public/kel_scalewidthire8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthIRE::engine(KEL_Engine* src, unsigned long factor) {
    if (!check_source(src, {"KEL_ScaleWidthIRE::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    if (src->header()->bits == 1) {
        return KEL_ScaleWidthIRE1Bit(manager()).engine(src, factor);
    }
    return KEL_ScaleWidthIRE8xNBits(manager()).engine(src, factor);
}

}  // namespace kel
