/*
 * Takes a created engine out of its manager before ending it, and refuses initiation while the
 * manager's status holds an error.
 */
#include "kel/src/framework/engine/public/kel_engine.h"

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_Engine::destroy() {
    const bool erased = !created() || manager().erase(this);
    // Runs even when the erase failed.
    const bool ended = KEL_Object::destroy();
    return erased && ended;
}

bool KEL_Engine::initiate() { return (manager().status().ext_code() & KEL_ERROR) == 0; }

}  // namespace kel
