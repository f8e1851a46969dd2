/*
 * Sets up a nearest-neighbour resize engine: after the source check, a request for the current
 * size returns the source itself, and otherwise the header's data type and depth pick the sample
 * type of the engine that finish receives.
 */
#include "kel/src/core/scale/public/kel_scaleshrinknn.h"

#include "kel/src/core/scale/public/kel_scaleshrinknnengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleShrinkNN::engine(KEL_Engine* src, unsigned long width, unsigned long height) {
    static const char* const name = "KEL_ScaleShrinkNN::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    if (width == header.width && height == header.height) {
        return src;
    }
    const Link link = take_link(src);
    if (header.data_type() == KEL_DataType::u_integer_id) {
        // Packed 1-bit rows share the unsigned char instance, which picks the bits out one by one.
        if (header.bits == 8 || header.bits == 1) {
            return finish<KEL_ScaleShrinkNNEngine<unsigned char>>(link, width, height);
        }
        if (header.bits == 16) {
            return finish<KEL_ScaleShrinkNNEngine<unsigned short>>(link, width, height);
        }
    } else if (header.data_type() == KEL_DataType::s_integer_id) {
        if (header.bits == 8) {
            return finish<KEL_ScaleShrinkNNEngine<char>>(link, width, height);
        }
        if (header.bits == 16) {
            return finish<KEL_ScaleShrinkNNEngine<short>>(link, width, height);
        }
    }
    // Floating samples, 32-bit integers and signed 1-bit data end here, and the link already taken
    // has to be dropped.
    manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
    return drop(link);
}

}  // namespace kel
