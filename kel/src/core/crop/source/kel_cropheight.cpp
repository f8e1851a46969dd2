/*
 * Cuts an image to a band of rows by handing back the input engine itself when the band covers the
 * full height, and otherwise attaching a KEL_CropHeightEngine, which clips a height that is too
 * large.
 */
#include "kel/src/core/crop/public/kel_cropheight.h"

#include "kel/src/core/crop/public/kel_cropheightengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_CropHeight::engine(KEL_Engine* input, unsigned long y, unsigned long height) {
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_CropHeight::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    if (y == 0 && height >= input->header()->height) {
        return input;
    }
    return attach<KEL_CropHeightEngine>(input, y, height);
}

}  // namespace kel
