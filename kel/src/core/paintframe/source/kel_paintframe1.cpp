/*
 * Attaches the 1-bit frame engine to an input, after refusing a null input or one without a
 * header. The check is repeated here because this class can be called without going through
 * KEL_PaintFrame.
 */
#include "kel/src/core/paintframe/public/kel_paintframe1.h"

#include "kel/src/core/paintframe/public/kel_paintframe1engine.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_PaintFrame1::engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                    unsigned long left, unsigned long right, unsigned int color) {
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_PaintFrame1::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return attach<KEL_PaintFrame1Engine>(input, top, bottom, left, right, color);
}

}  // namespace kel
