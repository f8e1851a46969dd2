/*
 * Loads format information from a storage and rolls back on failure: the loaded flag is set only
 * when load_info() succeeds, and otherwise the storage is moved back to where it stood before the
 * attempt.
 */
#include "kel/src/framework/engine/public/kel_formatinfo.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_FormatInfo::load(KEL_InputStorage* storage) {
    loaded_ = false;
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_FormatInfo::load()", __FILE__, __LINE__);
        return false;
    }
    const long long start = storage->position();
    if (load_info(storage)) {
        loaded_ = true;
        return true;
    }
    storage->move_from_begin(start);
    return false;
}

}  // namespace kel
