/*
 * Passes a raw upstream through unchanged and appends the factory's engine for any other code. The
 * upstream check comes first because the header is dereferenced right after it.
 */
#include "kel/src/core/codec/public/kel_decode.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_Decode::decode_engine(KEL_Engine* upstream, const char* name,
                                      KEL_CodecEngineFactory factory) {
    if (!check_upstream(upstream, name)) {
        return nullptr;
    }
    if (upstream->header()->encode_type() == KEL_EncodeType::raw()) {
        return upstream;
    }
    return append(upstream, factory);
}

}  // namespace kel
