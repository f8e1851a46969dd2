#include "kel/src/core/scale/public/kel_scaleheightnn.h"

#include "kel/src/core/scale/public/kel_scaleheightire.h"
#include "kel/src/core/scale/public/kel_scaleheightnnengine.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightNN::engine(KEL_Engine* src, unsigned long height) {
    if (!check_source(src, {"KEL_ScaleHeightNN::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    const std::uint64_t src_height = src->header()->height;
    if (height == src_height) {
        return src;
    }
    // A source of height 0 is refused by the engine's header check, not divided by.
    if (src_height != 0 && height % src_height == 0) {
        return KEL_ScaleHeightIRE(manager()).engine(src, height / src_height);
    }
    return finish<KEL_ScaleHeightNNEngine>(take_link(src), height);
}

}  // namespace kel
