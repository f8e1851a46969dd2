/*
 * Puts a JFIF writer behind an upstream engine: the writer is initiated with the upstream's header
 * and source buffer, the storage and the option, and the result goes through add_engine().
 */
#include "kel/src/core/jfif/public/kel_writejfif.h"

#include "kel/src/core/jfif/public/kel_writejfifengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_WriteJFIF::engine(KEL_Engine* upstream, KEL_OutputStorage* storage,
                                  const KEL_WriteJFIFOption& option) {
    // The header is tested up front because the writer is initiated from it.
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteJFIF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* src = upstream->src_buffer();
    // Returns without recording a status here.
    if (src == nullptr) {
        return nullptr;
    }
    KEL_Engine* writer = build<KEL_WriteJFIFEngine>(
        [&](auto& e) { return e.initiate(upstream->header(), src, storage, &option); });
    return add_engine(writer, src, nullptr);
}

}  // namespace kel
