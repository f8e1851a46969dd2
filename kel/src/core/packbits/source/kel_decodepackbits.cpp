/*
 * Binds the PackBits encoding and its engine factory to the decoding path shared through
 * KEL_Decode.
 */
#include "kel/src/core/packbits/public/kel_decodepackbits.h"

#include "kel/src/core/packbits/public/kel_decodepackbitsengine.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

KEL_Engine* KEL_DecodePackBits::engine(KEL_Engine* upstream) {
    // The name passed here is the message reported when upstream is null.
    return decode_engine(upstream, "KEL_DecodePackBits::engine()",
                         &kel_create_codec_engine<KEL_DecodePackBitsEngine>);
}

const KEL_EncodeType* KEL_DecodePackBits::type() const { return KEL_EncodeType::pack_bits(); }

}  // namespace kel
