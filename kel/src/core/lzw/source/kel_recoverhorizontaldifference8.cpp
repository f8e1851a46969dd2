/*
 * Appends the engine that undoes horizontal differencing to a chain: the upstream engine's output
 * becomes its source, and a new buffer from the manager takes its result.
 */
#include "kel/src/core/lzw/public/kel_recoverhorizontaldifference8.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/wrapper/lzw/public/kel_lzwdecoder.h"

namespace kel {

KEL_Engine* KEL_RecoverHorizontalDifference8::engine(KEL_Engine* upstream) {
    // The upstream header is needed below to create the engine, so an upstream without one is
    // refused like a null upstream.
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_RecoverHorizontalDifference8::engine()",
                         __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* src = upstream->src_buffer();
    if (src == nullptr) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    // Without a destination buffer the wrapper is not called, and add_engine() receives a null
    // engine.
    KEL_Engine* engine = dst == nullptr
                             ? nullptr
                             : KEL_LZWWrapper::create_engine_recoverhorizontaldifference8(
                                   manager(), upstream->header(), src, dst);
    return add_engine(engine, src, dst);
}

}  // namespace kel
