/*
 * Builds the engine that merges 1-bit inputs, after refusing a list that holds a null entry.
 */
#include "kel/src/core/channel/public/kel_mergechannel1bit.h"

#include "kel/src/core/channel/public/kel_mergechannel1bitengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_MergeChannel1bit::engine(const KEL_Vector<KEL_Engine*>& inputs,
                                         const KEL_ColorType* color) {
    if (any_null(inputs)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MergeChannel1bit::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // merge_inputs() supplies the headers, readers and destination. The callback builds the engine
    // from them, with the result of initiate() telling build() whether it succeeded.
    return merge_inputs(
        inputs,
        [&](const KEL_Vector<const KEL_Header*>& headers, const KEL_Vector<KEL_SrcBuffer*>& readers,
            KEL_DstBuffer* dst) -> KEL_Engine* {
            return build<KEL_MergeChannel1bitEngine>([&](KEL_MergeChannel1bitEngine& e) {
                return e.initiate(headers, readers, dst, color);
            });
        });
}

}  // namespace kel
