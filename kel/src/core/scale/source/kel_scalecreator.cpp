/*
 * Refuses a null source engine, or one without a header, and records the invalid parameter at the
 * caller's site.
 */
#include "kel/src/core/scale/public/kel_scalecreator.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_ScaleCreator::check_source(const KEL_Engine* src, const KEL_ScaleSite& site) {
    if (src == nullptr || src->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, site.name, site.file, site.line);
        return false;
    }
    return true;
}

}  // namespace kel
