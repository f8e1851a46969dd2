#include "kel/src/core/scale/public/kel_scalecreator.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_ScaleCreator::check_source(const KEL_Engine* src, const char* name) {
    if (src == nullptr || src->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
