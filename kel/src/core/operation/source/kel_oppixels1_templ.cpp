#include "kel/src/core/operation/public/kel_oppixels1_templ.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_OpPixels1::engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                                  unsigned long y) {
    // The entries are tested by the pixel-operator front; a direct caller's null one is
    // refused here rather than read.
    if (!check_params(sources, x, y) || any_null(sources)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_OpPixels1::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return register_engine(sources, x, y);
}

}  // namespace kel
