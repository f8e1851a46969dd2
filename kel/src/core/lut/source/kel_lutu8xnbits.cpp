/*
 * Attaches a lookup-table engine behind an existing one, after reporting an invalid parameter and
 * returning null if that engine or its header is missing.
 */
#include "kel/src/core/lut/public/kel_lutu8xnbits.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_LutU8xNbits::engine(KEL_Engine* previous, const KEL_LutData& lut,
                                    const KEL_ColorType* color) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_LutU8xNbits::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return attach(previous, lut, color);
}

}  // namespace kel
