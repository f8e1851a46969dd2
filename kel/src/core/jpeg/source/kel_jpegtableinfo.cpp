/*
 * Loads JPEG tables from a storage into a shared internal object, which copies of this class refer
 * to as well.
 */
#include "kel/src/core/jpeg/public/kel_jpegtableinfo.h"

#include "kel/src/core/jpeg/public/kel_jpegtableinfointernal.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_JPEGTableInfo::load(KEL_InputStorage* storage) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_JPEGTableInfo::load()", __FILE__, __LINE__);
        return false;
    }
    const long long start = storage->position();
    // The old tables are replaced even when the new ones cannot be read, so a failed read leaves
    // this object empty; a null or closed storage leaves it untouched.
    internal_ =
        KEL_SharedPointer<KEL_Object>(KEL_JPEGTableInfoInternal::create(manager(), storage));
    if (internal_) {
        return true;
    }
    storage->move_from_begin(start);
    return false;
}

// Both objects share one set of tables afterwards, and nothing is read again. Copying from an
// empty object empties this one.
bool KEL_JPEGTableInfo::copy_from(const KEL_JPEGTableInfo& other) {
    internal_ = other.internal_;
    return true;
}

}  // namespace kel
