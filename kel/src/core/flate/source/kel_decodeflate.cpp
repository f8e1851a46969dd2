/*
 * Ties the shared decode_engine() to zlib by passing it the wrapper's engine factory, together
 * with the name under which a failure is reported.
 */
#include "kel/src/core/flate/public/kel_decodeflate.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/wrapper/z/public/kel_zwrapper.h"

namespace kel {

KEL_Engine* KEL_DecodeFlate::engine(KEL_Engine* upstream) {
    return decode_engine(upstream, "KEL_DecodeFlate::engine()",
                         &KEL_ZWrapper::create_engine_decodeflate);
}

const KEL_EncodeType* KEL_DecodeFlate::type() const { return KEL_EncodeType::flate(); }

}  // namespace kel
