#include "kel/src/core/scale/public/kel_scalewidthnn.h"

#include "kel/src/core/scale/public/kel_scalewidthire.h"
#include "kel/src/core/scale/public/kel_scalewidthnnengine.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthNN::engine(KEL_Engine* src, unsigned long width) {
    if (!check_source(src, {"KEL_ScaleWidthNN::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    const std::uint64_t src_width = src->header()->width;
    if (width == src_width) {
        return src;
    }
    // A source of width 0 is refused by the engine's header check, not divided by.
    if (src_width != 0 && width % src_width == 0) {
        return KEL_ScaleWidthIRE(manager()).engine(src, width / src_width);
    }
    return finish<KEL_ScaleWidthNNEngine>(take_link(src), width);
}

}  // namespace kel
