/*
 * Appends a storage writer to a chain: it takes a reader on the previous engine's output,
 * initiates a KEL_WriteStorageEngine with it and adds that engine to the chain.
 */
#include "kel/src/core/storage/public/kel_writestorage.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_Engine* KEL_WriteStorage::engine(KEL_Engine* previous, KEL_OutputStorage* storage, long offset,
                                     long pad, long long gap, KEL_Endian::EndianType order) {
    // Checked first, because both the reader and the header are taken from previous.
    if (previous == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteStorage::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    auto* engine = build<KEL_WriteStorageEngine>([&](KEL_WriteStorageEngine& e) {
        return e.initiate(previous->header(), reader, storage, offset, pad, gap, order);
    });
    return add_engine(engine, reader, nullptr);
}

}  // namespace kel
