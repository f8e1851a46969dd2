/*
 * Chooses the operation that scales a row from the two widths alone, and leaves depth, type and
 * palette checks to the operation chosen. The order of the tests matters: width 0 is refused
 * before it could become the divisor in src_width % width, and a one-pixel source is taken out
 * before the enlargement test.
 */
#include "kel/src/core/scale/public/kel_scalewidthpp.h"

#include "kel/src/core/scale/public/kel_scalewidthiar.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/public/kel_scalewidthppe.h"
#include "kel/src/core/scale/public/kel_scalewidthppr.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthPP::engine(KEL_Engine* src, unsigned long width, bool fixed) {
    static const char* const name = "KEL_ScaleWidthPP::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (width == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    const std::uint64_t src_width = src->header()->width;
    if (width == src_width) {
        return src;
    }
    if (src_width == 1) {
        return KEL_ScaleWidthNN(manager()).engine(src, width);
    }
    if (src_width < width) {
        return KEL_ScaleWidthPPE(manager()).engine(src, width, fixed);
    }
    // Every output sample covers whole input samples: their mean is the coverage result.
    if (src_width % width == 0) {
        // 10 -> 5 gives the factor 2, whereas 10 -> 4 leaves a remainder and goes on to the
        // general reduction.
        return KEL_ScaleWidthIAR(manager()).engine(src, src_width / width);
    }
    return KEL_ScaleWidthPPR(manager()).engine(src, width, fixed);
}

}  // namespace kel
