/*
 * Turns a reduction factor into an output height and builds the averaging engine for it.
 */
#include "kel/src/core/scale/public/kel_scaleheightiar.h"

#include "kel/src/core/scale/public/kel_scaleheightiarengine_templ.h"
#include "kel/src/core/scale/source/kel_scaleareapass.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightIAR::engine(KEL_Engine* src, unsigned long factor) {
    static const char* const name = "KEL_ScaleHeightIAR::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    if (factor == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    // The division drops a remainder: 10 rows by a factor of 3 give 3 output rows. A factor above
    // the height gives 0, raised to 1, so that 10 rows by a factor of 20 become a single mean of
    // all 10.
    const std::uint64_t quotient = header.height / factor;
    const unsigned long height = quotient == 0 ? 1 : quotient;
    return area_pass<KEL_ScaleHeightIAREngine>(src, height, {name, __FILE__, __LINE__});
}

}  // namespace kel
