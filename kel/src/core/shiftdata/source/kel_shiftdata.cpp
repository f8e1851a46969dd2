/*
 * Passes the request to the clipping or the wrapping creator, a temporary on the same manager, and
 * hands back its result unchanged, null or previous included.
 */
#include "kel/src/core/shiftdata/public/kel_shiftdata.h"

#include "kel/src/core/shiftdata/public/kel_shiftdatanl.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"

namespace kel {

KEL_Engine* KEL_ShiftData::engine(KEL_Engine* previous, const KEL_DataType* type,
                                  unsigned short bits, short shift, bool limit) {
    if (limit) {
        return KEL_ShiftDataWL(manager()).engine(previous, type, bits, shift);
    }
    return KEL_ShiftDataNL(manager()).engine(previous, type, bits, shift);
}

}  // namespace kel
