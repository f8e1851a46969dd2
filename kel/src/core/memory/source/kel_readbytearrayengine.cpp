/*
 * Sets up a source whose buffer already holds the whole image. Readers take their rows from that
 * buffer, so initiate() only fixes the block size and execute() reports an error if it is ever
 * called.
 */
#include "kel/src/core/memory/public/kel_bytearraydstbuffer.h"
#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_ReadByteArrayEngine::initiate(const KEL_Header* header, KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_ReadByteArrayEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!KEL_BufferOutputEngine::initiate(header, dst)) {
        return false;
    }
    std::uint64_t block = 0;
    // Must come before a reader sets its own block size, after which the array buffer refuses this
    // one.
    return kel_block_bytes(manager(), *header, block) && dst->block_bytes(block);
}

bool KEL_ReadByteArrayEngine::execute() {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ReadByteArrayEngine::execute()", __FILE__,
                     __LINE__);
    return false;
}

}  // namespace kel
