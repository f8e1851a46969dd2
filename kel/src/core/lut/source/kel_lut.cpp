#include "kel/src/core/lut/public/kel_lut.h"

#include "kel/src/core/lut/public/kel_luts8xnbits.h"
#include "kel/src/core/lut/public/kel_lutu8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_Lut::engine(KEL_Engine* previous, const KEL_LutData& lut,
                            const KEL_ColorType* color) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Lut::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    // Everything that is not unsigned goes to the signed front end, which refuses what no
    // engine takes.
    if (previous->header()->data_type() == KEL_DataType::u_integer_id) {
        return KEL_LutU8xNbits(manager()).engine(previous, lut, color);
    }
    return KEL_LutS8xNbits(manager()).engine(previous, lut, color);
}

}  // namespace kel
