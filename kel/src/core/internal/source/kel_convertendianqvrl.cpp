/*
 * Puts a byte-order conversion behind an engine that delivers big-endian run-length data and
 * returns other engines as they are. The caller chains onto the returned engine and treats null as
 * failure.
 */
#include "kel/src/core/internal/public/kel_convertendianqvrl.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_Engine* KEL_ConvertEndianQVRL::engine(KEL_Engine* previous) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ConvertEndianQVRL::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // host_form is also the test for work to do: qv_rle_be maps to qv_rle, while qv_rle itself
    // maps to null and passes through.
    if (KEL_ConvertEndianQVRLEngine::host_form(previous->header()->encode_type()) == nullptr) {
        return previous;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    auto* engine = build<KEL_ConvertEndianQVRLEngine>([&](KEL_ConvertEndianQVRLEngine& e) {
        return e.initiate(previous->header(), reader, dst);
    });
    return add_engine(engine, reader, dst);
}

}  // namespace kel
