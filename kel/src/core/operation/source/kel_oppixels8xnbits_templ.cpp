/*
 * Checks the parameters of a multi-bit pixel operation and passes them on to register_engine(), or
 * raises a status and returns null.
 */
#include "kel/src/core/operation/public/kel_oppixels8xnbits_templ.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool KEL_OpPixels8xNBits::all_described(const KEL_Vector<KEL_Engine*>& sources,
                                        unsigned long count) {
    if (sources.size() != count) {
        return false;
    }
    for (const KEL_Engine* source : sources) {
        // The null test comes first because header() is called on the entry.
        if (source == nullptr || source->header() == nullptr) {
            return false;
        }
    }
    return true;
}

KEL_Engine* KEL_OpPixels8xNBits::engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                                        unsigned long y) {
    // The casts make a negative position, which arrives as a huge unsigned long, negative again
    // for the check.
    if (!check_params(sources, static_cast<long>(x), static_cast<long>(y))) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_OpPixels8xNBits::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return register_engine(sources, x, y);
}

}  // namespace kel
