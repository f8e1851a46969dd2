/*
 * Joins the source engines into one by giving merge_inputs() a callback that passes their headers,
 * buffers and the destination on to create_engine(), along with the position.
 */
#include "kel/src/core/operation/public/kel_oppixelsfamily.h"

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_OpPixelsFamily::register_engine(const KEL_Vector<KEL_Engine*>& sources,
                                                unsigned long x, unsigned long y) {
    return merge_inputs(
        sources, [&](const KEL_Vector<const KEL_Header*>& headers, KEL_Vector<KEL_SrcBuffer*>& srcs,
                     KEL_DstBuffer* dst) { return create_engine(headers, srcs, dst, x, y); });
}

}  // namespace kel
