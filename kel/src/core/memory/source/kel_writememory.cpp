/*
 * Builds the engine that copies a chain's rows into caller memory. Raw data with the default
 * callback goes to KEL_WriteRawByteArray, which fills one fixed buffer; other cases get a
 * KEL_WriteMemoryEngine, which can ask the callback for further chunks.
 */
#include "kel/src/core/memory/public/kel_writememory.h"

#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_Engine* KEL_WriteMemory::engine(KEL_Engine* previous, unsigned char* data, unsigned long length,
                                    unsigned long* written, KEL_CallbackFunction callback,
                                    void* user) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteMemory::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    // The two routes differ on an empty buffer: the raw one refuses null data or zero length,
    // while the engine below takes it as an empty first chunk.
    if (callback.is_default() && previous->header()->encode_type() == KEL_EncodeType::raw()) {
        KEL_WriteRawByteArray whole(manager());
        return whole.engine(previous, data, length, written);
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    auto* engine = build<KEL_WriteMemoryEngine>([&](KEL_WriteMemoryEngine& e) {
        return e.initiate(previous->header(), reader, data, length, written, callback, user);
    });
    return add_engine(engine, reader, nullptr);
}

}  // namespace kel
