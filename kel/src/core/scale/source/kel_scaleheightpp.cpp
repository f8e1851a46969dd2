/*
 * Chooses how to change the height by area coverage, according to how the two heights relate.
 * Equal heights return the source, a single row is repeated, and enlarging, uneven reduction and
 * whole-number reduction each go to their own creator.
 */
#include "kel/src/core/scale/public/kel_scaleheightpp.h"

#include "kel/src/core/scale/public/kel_scaleheightiar.h"
#include "kel/src/core/scale/public/kel_scaleheightnn.h"
#include "kel/src/core/scale/public/kel_scaleheightppe.h"
#include "kel/src/core/scale/public/kel_scaleheightppr.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightPP::engine(KEL_Engine* src, unsigned long height, bool fixed) {
    static const char* const name = "KEL_ScaleHeightPP::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    // Refused here because the remainder and the quotient below divide by height.
    if (height == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    const std::uint64_t src_height = src->header()->height;
    if (height == src_height) {
        return src;
    }
    if (src_height == 1) {
        return KEL_ScaleHeightNN(manager()).engine(src, height);
    }
    if (src_height < height) {
        return KEL_ScaleHeightPPE(manager()).engine(src, height, fixed);
    }
    // Ten rows to four leave a remainder of 2, so output rows cut through source rows. Ten to five
    // leave none and become means of two rows.
    if (src_height % height != 0) {
        return KEL_ScaleHeightPPR(manager()).engine(src, height, fixed);
    }
    // Every output row covers whole source rows: their mean is the coverage result.
    return KEL_ScaleHeightIAR(manager()).engine(src, src_height / height);
}

}  // namespace kel
