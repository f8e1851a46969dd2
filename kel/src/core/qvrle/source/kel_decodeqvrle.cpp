/*
 * Connects the qv_rle encoding type with its decoding engine; the shared helper decode_engine()
 * receives the engine's factory and the name for messages.
 */
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"

#include "kel/src/core/qvrle/public/kel_decodeqvrleengine.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

KEL_Engine* KEL_DecodeQVRLE::engine(KEL_Engine* upstream) {
    return decode_engine(upstream, "KEL_DecodeQVRLE::engine()",
                         &kel_create_codec_engine<KEL_DecodeQVRLEEngine>);
}

const KEL_EncodeType* KEL_DecodeQVRLE::type() const { return KEL_EncodeType::qv_rle(); }

}  // namespace kel
