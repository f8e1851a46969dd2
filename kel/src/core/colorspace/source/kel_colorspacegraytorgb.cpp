/*
 * Appends an engine that widens gray to sRGB, choosing its 8-bit or 16-bit form from the header. A
 * missing input is recorded as an error, and an input that is already sRGB is returned as it is.
 * Both cases are settled before the buffers are taken, because from then on the buffers must reach
 * add_engine even when no engine could be made.
 */
#include "kel/src/core/colorspace/public/kel_colorspacegraytorgb.h"

#include <type_traits>

#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = colorspace_status;

KEL_Engine* KEL_ColorSpaceGrayToRGB::engine(KEL_Engine* previous) {
    if (previous == nullptr || previous->header() == nullptr) {
        cs::gray_to_rgb.record(manager(), KEL_ERROR_INVALID_PARAM, cs::gray_to_rgb_no_input);
        return nullptr;
    }
    const KEL_Header* header = previous->header();
    if (header->color_type() == KEL_ColorType::s_rgb()) {
        return previous;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    // The argument is a null pointer that serves only to carry the engine type and is not
    // dereferenced. The explicit return type gives both instantiations the common KEL_Engine*,
    // which the conditional below needs.
    auto make = [&](auto* kind) -> KEL_Engine* {
        using E = std::remove_pointer_t<decltype(kind)>;
        return build<E>([&](E& e) { return e.initiate(header, reader, dst); });
    };
    // Every depth but 8 goes to the 16-bit engine, which refuses what it cannot take.
    KEL_Engine* engine =
        header->bits == 8
            ? make(static_cast<KEL_ColorSpaceGrayToRGBEngine<unsigned char>*>(nullptr))
            : make(static_cast<KEL_ColorSpaceGrayToRGBEngine<unsigned short>*>(nullptr));
    return add_engine(engine, reader, dst);
}

}  // namespace kel
