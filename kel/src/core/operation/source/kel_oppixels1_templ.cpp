#include "kel/src/core/operation/public/kel_oppixels1_templ.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_OpPixels1::engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                                  unsigned long y) {
    // The entries are tested by the pixel-operator front; a direct caller's null one is
    // refused here rather than read.
    if (!check_params(sources, x, y) || any_null(sources)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_OpPixels1::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return merge_inputs(
        sources, [&](const KEL_Vector<const KEL_Header*>& headers, KEL_Vector<KEL_SrcBuffer*>& srcs,
                     KEL_DstBuffer* dst) { return create_engine(headers, srcs, dst, x, y); });
}

}  // namespace kel
