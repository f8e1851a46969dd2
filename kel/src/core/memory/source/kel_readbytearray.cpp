/*
 * Makes the caller's array itself the output buffer of a source engine, so no bytes are copied.
 * The buffer comes first because the engine is initiated on it; add_engine() then takes both.
 */
#include "kel/src/core/memory/public/kel_readbytearray.h"

#include "kel/src/core/memory/public/kel_bytearraydstbuffer.h"

namespace kel {

KEL_Engine* KEL_ReadByteArray::engine(const KEL_Header& header, const unsigned char* data,
                                      unsigned long length, unsigned long* consumed) {
    KEL_ByteArrayDstBuffer* dst =
        KEL_ByteArrayDstBuffer::create(manager(), header, data, length, consumed);
    if (dst == nullptr) {
        return nullptr;
    }
    auto* engine = build<KEL_ReadByteArrayEngine>(
        [&](KEL_ReadByteArrayEngine& e) { return e.initiate(&header, dst); });
    return add_engine(engine, nullptr, dst);
}

}  // namespace kel
