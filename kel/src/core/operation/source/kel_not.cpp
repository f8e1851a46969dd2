/*
 * Inverts an image by adding one engine behind the given one. The source's encoding alone picks
 * the route: run-length lines go to KEL_NotQVRLE, and anything else goes to KEL_OpNotEngine, whose
 * initiate refuses the formats it cannot invert. A null source, or one without a header, ends in a
 * status and null before a buffer is asked for.
 */
#include "kel/src/core/operation/public/kel_not.h"

#include "kel/src/core/operation/public/kel_notqvrle.h"
#include "kel/src/core/operation/public/kel_opnotengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// The line callers find a missing source under.
constexpr unsigned line_no_source = 47;

}  // namespace

KEL_Engine* KEL_Not::engine(KEL_Engine* previous) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Not::engine()", __FILE__, line_no_source);
        return nullptr;
    }
    if (header->encode_type() == KEL_EncodeType::qv_rle()) {
        return KEL_NotQVRLE(manager()).engine(previous);
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* built =
        build<KEL_OpNotEngine>([&](KEL_OpNotEngine& e) { return e.initiate(header, src, dst); });
    return add_engine(built, src, dst);
}

}  // namespace kel
