/*
 * Copies caller memory, handed over in chunks of varying size, into the blocks of an output
 * buffer. initiate() takes the first chunk and sets the block size; execute() fills one block a
 * call and asks the callback for more when the chunk runs out. The unread part of a chunk is kept
 * in position_ and remaining_ for the next block. Raw images end after height blocks, coded data
 * when the callback answers false.
 */
#include <algorithm>
#include <cstring>

#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

bool KEL_ReadMemoryEngine::initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                                    const unsigned char* data, unsigned long length,
                                    unsigned long* consumed, KEL_CallbackFunction callback,
                                    void* user) {
    static const char* const name = "KEL_ReadMemoryEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_BufferOutputEngine::initiate(header, dst)) {
        return false;
    }
    // Null data with length 0 is allowed: the first execute() then starts with a callback.
    if ((data == nullptr && length != 0) || callback.is_null()) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // Written on each copy, so the caller's counter must outlive the engine.
    if (consumed != nullptr) {
        consumed_ = consumed;
    }
    *consumed_ = 0;
    callback_ = callback;
    info_.user_data = user;
    info_.data = data;
    info_.size = length;
    position_ = data;
    remaining_ = length;
    raw_ = header->encode_type() == KEL_EncodeType::raw();
    std::uint64_t block = 0;
    return kel_block_bytes(manager(), *header, block) && dst->block_bytes(block);
}

bool KEL_ReadMemoryEngine::execute() {
    static const char* const name = "KEL_ReadMemoryEngine::execute()";
    if (!more_ || (raw_ && rows_ >= header()->height)) {
        return false;
    }
    const unsigned long n = dst()->block_bytes();
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    unsigned long filled = 0;
    while (filled < n) {
        // Asked only while the block still lacks bytes, so no call follows the last raw row.
        if (remaining_ == 0) {
            more_ = callback_(&info_);
            ++info_.call_number;
            if (!more_) {
                if (raw_) {
                    // The header promises whole rows: a truncated image is bad data.
                    manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
                    dst()->release(0);
                    return false;
                }
                // End of coded data: what was gathered is the last, short block.
                if (filled == 0) {
                    dst()->release(0);
                    return false;
                }
                return dst()->release(filled);
            }
            // An empty chunk would make no progress and the loop would keep asking.
            if (info_.data == nullptr || info_.size == 0) {
                more_ = false;
                manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
                dst()->release(0);
                return false;
            }
            position_ = info_.data;
            remaining_ = info_.size;
        }
        // With 3 bytes missing from the block and 5 left in the chunk, 3 are copied and 2 wait for
        // the next block.
        const unsigned long k =
            static_cast<unsigned long>(std::min<std::uint64_t>(n - filled, remaining_));
        std::memcpy(block + filled, position_, k);
        position_ += k;
        remaining_ -= k;
        filled += k;
        *consumed_ += k;
    }
    ++rows_;
    return dst()->release(n);
}

}  // namespace kel
