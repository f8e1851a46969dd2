/*
 * Crops a run-length coded image in both directions with a single engine: a window that covers the
 * whole image returns the input as it is, and any other window attaches a KEL_CropQVRLEEngine to
 * do the clipping.
 */
#include "kel/src/core/crop/public/kel_cropqvrle.h"

#include "kel/src/core/crop/public/kel_cropqvrleengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_CropQVRLE::engine(KEL_Engine* input, unsigned int x, unsigned int y,
                                  unsigned int width, unsigned int height) {
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropQVRLE::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header& header = *input->header();
    if (x == 0 && y == 0 && width >= header.width && height >= header.height) {
        return input;
    }
    return attach<KEL_CropQVRLEEngine>(input, x, y, width, height);
}

}  // namespace kel
