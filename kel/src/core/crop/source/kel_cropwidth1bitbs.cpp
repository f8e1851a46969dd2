/*
 * Attaches the engine that cuts 1-bit rows at a byte boundary, after refusing a null input; the
 * engine itself checks the alignment and the window.
 */
#include "kel/src/core/crop/public/kel_cropwidth1bitbs.h"

#include "kel/src/core/crop/public/kel_cropwidth1bitbsengine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_CropWidth1BitBS::engine(KEL_Engine* input, unsigned long x, unsigned long width) {
    if (input == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropWidth1BitBS::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return attach<KEL_CropWidth1BitBSEngine>(input, x, width);
}

}  // namespace kel
