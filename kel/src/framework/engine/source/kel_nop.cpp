/*
 * Copies data block by block from a reader to a destination buffer without changing it.
 * KEL_Nop::engine() takes a destination buffer from the manager, builds the engine on it and hands
 * all three to add_engine(). Each execute() then obtains a destination block, lets the reader fill
 * it directly and releases both sides.
 */
#include "kel/src/framework/engine/public/kel_nop.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_NopEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_NopEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The base call rejects a null src, so src->block_bytes() runs only on a checked reader.
    return KEL_ProcessEngine::initiate(header, src, dst) && dst->block_bytes(src->block_bytes());
}

bool KEL_NopEngine::execute() {
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    // The reader fills at most its block size; a destination block smaller than that (the
    // block sizes were changed after initiation) would be overrun.
    if (src()->block_bytes() > dst()->block_bytes()) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_NopEngine::execute()", __FILE__,
                         __LINE__);
        dst()->release(0);
        return false;
    }
    unsigned long copied = 0;
    if (!src()->get(block, &copied)) {
        // The destination block is already held here, so it is handed back with zero bytes and
        // adds nothing to the output.
        dst()->release(0);
        return false;
    }
    // Both releases run before their results are combined; a failing source release must not leave
    // the destination block held.
    const bool released_src = src()->release();
    const bool released_dst = dst()->release(copied);
    return released_src && released_dst;
}

KEL_Engine* KEL_Nop::engine(const KEL_Header* header, KEL_SrcBuffer* src) {
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_NopEngine* nop = build<KEL_NopEngine>(
        [&](KEL_NopEngine& engine) { return engine.initiate(header, src, dst); });
    return add_engine(nop, src, dst);
}

}  // namespace kel
