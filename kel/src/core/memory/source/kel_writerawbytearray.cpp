/*
 * Builds the engine that writes raw rows into one caller buffer of fixed size, fed by the source
 * buffer of the previous engine. A null previous sets a status, a missing reader just returns
 * null, and the encoding and buffer arguments are checked in the engine's initiate.
 */
#include "kel/src/core/memory/public/kel_writerawbytearray.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_Engine* KEL_WriteRawByteArray::engine(KEL_Engine* previous, unsigned char* data,
                                          unsigned long length, unsigned long* written) {
    if (previous == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteRawByteArray::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    auto* engine = build<KEL_WriteRawByteArrayEngine>([&](KEL_WriteRawByteArrayEngine& e) {
        return e.initiate(previous->header(), reader, data, length, written);
    });
    return add_engine(engine, reader, nullptr);
}

}  // namespace kel
