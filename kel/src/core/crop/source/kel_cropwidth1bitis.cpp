/*
 * Attaches the engine that cuts 1-bit rows starting inside a byte, after refusing a null input;
 * the engine itself checks the offset and the window.
 */
#include "kel/src/core/crop/public/kel_cropwidth1bitis.h"

#include "kel/src/core/crop/public/kel_cropwidth1bitisengine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_CropWidth1BitIS::engine(KEL_Engine* input, unsigned long x, unsigned long width) {
    if (input == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropWidth1BitIS::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return attach<KEL_CropWidth1BitISEngine>(input, x, width);
}

}  // namespace kel
