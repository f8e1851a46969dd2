/*
 * Puts a KEL_NotQVRLEEngine behind the given engine, so run-length lines are inverted as runs and
 * not unpacked to pixels. The encoding is not tested here: the engine's initiate refuses raw,
 * multi-bit or multi-channel headers. A null source or header gives a status and null.
 */
#include "kel/src/core/operation/public/kel_notqvrle.h"

#include "kel/src/core/operation/public/kel_notqvrleengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_NotQVRLE::engine(KEL_Engine* previous) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_NotQVRLE::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* built = build<KEL_NotQVRLEEngine>(
        [&](KEL_NotQVRLEEngine& e) { return e.initiate(header, src, dst); });
    return add_engine(built, src, dst);
}

}  // namespace kel
