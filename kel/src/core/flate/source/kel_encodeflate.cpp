/*
 * Ties the shared encode_engine() to zlib by passing it the wrapper's engine factory, together
 * with the name under which a failure is reported.
 */
#include "kel/src/core/flate/public/kel_encodeflate.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/wrapper/z/public/kel_zwrapper.h"

namespace kel {

KEL_Engine* KEL_EncodeFlate::engine(KEL_Engine* upstream) {
    return encode_engine(upstream, "KEL_EncodeFlate::engine()",
                         &KEL_ZWrapper::create_engine_encodeflate);
}

const KEL_EncodeType* KEL_EncodeFlate::type() const { return KEL_EncodeType::flate(); }

}  // namespace kel
