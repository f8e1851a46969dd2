/*
 * Attaches the engine that cuts rows of samples filling whole bytes, after refusing a null input;
 * the engine itself checks the sample type and the window.
 */
#include "kel/src/core/crop/public/kel_cropwidth8xnbits.h"

#include "kel/src/core/crop/public/kel_cropwidth8xnbitsengine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_CropWidth8xNBits::engine(KEL_Engine* input, unsigned long x, unsigned long width) {
    if (input == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropWidth8xNBits::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return attach<KEL_CropWidth8xNBitsEngine>(input, x, width);
}

}  // namespace kel
