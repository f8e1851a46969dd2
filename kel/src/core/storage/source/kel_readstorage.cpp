/*
 * Creates the engine that starts a chain from a storage. It has no previous engine, so it is added
 * with a null source buffer and only a destination from the manager.
 */
#include "kel/src/core/storage/public/kel_readstorage.h"

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

KEL_Engine* KEL_ReadStorage::engine(KEL_InputStorage* storage, const KEL_Header& header,
                                    long offset, long long gap, KEL_Endian::EndianType order) {
    KEL_DstBuffer* dst = manager().dst_buffer();
    auto* engine = build<KEL_ReadStorageEngine>([&](KEL_ReadStorageEngine& e) {
        return e.initiate(storage, &header, dst, offset, gap, order);
    });
    return add_engine(engine, nullptr, dst);
}

}  // namespace kel
