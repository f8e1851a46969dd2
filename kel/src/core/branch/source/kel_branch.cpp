/*
 * Checks the arguments and leaves the splitting to the input engine; a null input is caught before
 * branch() would be called through it.
 */
#include "kel/src/core/branch/public/kel_branch.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Vector<KEL_Engine*> KEL_Branch::engine(KEL_Engine* previous, unsigned long n) {
    if (previous == nullptr || n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Branch::engine()", __FILE__, __LINE__);
        return KEL_Vector<KEL_Engine*>(manager());
    }
    return previous->branch(n);
}

}  // namespace kel
