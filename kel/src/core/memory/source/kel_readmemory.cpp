/*
 * Picks one of two sources for caller memory. With the default callback the data must be complete
 * and is read in place as one array; otherwise an engine copies it chunk by chunk into a buffer
 * from the manager.
 */
#include "kel/src/core/memory/public/kel_readmemory.h"

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

KEL_Engine* KEL_ReadMemory::engine(const KEL_Header& header, const unsigned char* data,
                                   unsigned long length, unsigned long* consumed,
                                   KEL_CallbackFunction callback, void* user) {
    if (callback.is_default()) {
        KEL_ReadByteArray whole(manager());
        return whole.engine(header, data, length, consumed);
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    auto* engine = build<KEL_ReadMemoryEngine>([&](KEL_ReadMemoryEngine& e) {
        return e.initiate(&header, dst, data, length, consumed, callback, user);
    });
    return add_engine(engine, nullptr, dst);
}

}  // namespace kel
