/*
 * Appends a codec engine to a chain: the upstream's reader and a new destination buffer go to the
 * factory, and the result is registered with add_engine. Callers run check_upstream first, because
 * append dereferences upstream unchecked.
 */
#include "kel/src/core/codec/public/kel_codeccreator.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

bool KEL_CodecCreator::check_upstream(const KEL_Engine* upstream, const char* name) {
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

KEL_Engine* KEL_CodecCreator::append(KEL_Engine* upstream, KEL_CodecEngineFactory factory) {
    KEL_SrcBuffer* src = upstream->src_buffer();
    if (src == nullptr) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* engine =
        dst == nullptr ? nullptr : factory(manager(), upstream->header(), src, dst);
    // Also reached with a null engine, when dst or the factory failed, so add_engine still
    // receives both buffers.
    return add_engine(engine, src, dst);
}

}  // namespace kel
