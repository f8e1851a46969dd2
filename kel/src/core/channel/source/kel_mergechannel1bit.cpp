#include "kel/src/core/channel/public/kel_mergechannel1bit.h"

#include "kel/src/core/channel/public/kel_mergechannel1bitengine.h"
#include "kel/src/core/channel/source/kel_mergeinputs.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_MergeChannel1bit::engine(const KEL_Vector<KEL_Engine*>& inputs,
                                         const KEL_ColorType* color) {
    if (channel::any_null(inputs)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MergeChannel1bit::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    KEL_Vector<const KEL_Header*> headers(manager());
    KEL_Vector<KEL_SrcBuffer*> readers(manager());
    if (!channel::take_inputs(inputs, headers, readers)) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* merged = build<KEL_MergeChannel1bitEngine>(
        [&](KEL_MergeChannel1bitEngine& e) { return e.initiate(headers, readers, dst, color); });
    return add_engine(merged, readers, dst);
}

}  // namespace kel
