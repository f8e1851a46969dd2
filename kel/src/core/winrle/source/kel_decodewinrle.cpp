/*
 * Connects both RLE operations to one shared engine class through decode_engine(), which gets the
 * method name for its status message and a factory for KEL_DecodeWinRLEEngine.
 */
#include "kel/src/core/winrle/public/kel_decodewinrle.h"

#include "kel/src/core/winrle/public/kel_decodewinrleengine.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

KEL_Engine* KEL_DecodeWinRLE::engine(KEL_Engine* upstream) {
    return decode_engine(upstream, "KEL_DecodeWinRLE::engine()",
                         &kel_create_codec_engine<KEL_DecodeWinRLEEngine>);
}

const KEL_EncodeType* KEL_DecodeWinRLE8::type() const { return KEL_EncodeType::win_rle8(); }

const KEL_EncodeType* KEL_DecodeWinRLE4::type() const { return KEL_EncodeType::win_rle4(); }

}  // namespace kel
