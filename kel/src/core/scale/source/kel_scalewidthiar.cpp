/*
 * Reduces row width by a whole factor through area averaging. The factor only fixes the output
 * width; the engine derives its block from the two widths, so 11 pixels at factor 4 give 2 outputs
 * with blocks of 5, not 4.
 */
#include "kel/src/core/scale/public/kel_scalewidthiar.h"

#include "kel/src/core/scale/public/kel_scalewidthiarengine_templ.h"
#include "kel/src/core/scale/source/kel_scaleareapass.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthIAR::engine(KEL_Engine* src, unsigned long factor) {
    static const char* const name = "KEL_ScaleWidthIAR::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    if (factor == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    // The output width is a 32-bit pixel count.
    std::uint64_t width = header.width / factor;
    // Tested in 64 bits before the width is passed on as a pixel count.
    if (width > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return nullptr;
    }
    // A factor larger than the row still yields one pixel, the mean of the whole row.
    width = width == 0 ? 1 : width;
    return area_pass<KEL_ScaleWidthIAREngine>(src, width, {name, __FILE__, __LINE__});
}

}  // namespace kel
