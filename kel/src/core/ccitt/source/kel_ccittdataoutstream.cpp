/*
 * Collects coded bytes into destination blocks and releases each block with its byte count. A full
 * block is held until another byte arrives or flush() is called. The destructor flushes but drops
 * the result, so a caller that must see a failed release calls flush() first.
 */
#include "kel/src/core/ccitt/public/kel_ccittdataoutstream.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

KEL_CCITTDataOutStream::KEL_CCITTDataOutStream(KEL_DstBuffer* dst)
    : dst_(dst), block_size_(dst->block_bytes()) {}

KEL_CCITTDataOutStream::~KEL_CCITTDataOutStream() { flush(); }

bool KEL_CCITTDataOutStream::put_in_new_block(unsigned char byte) {
    count_ = 0;
    if (block_ != nullptr) {
        block_ = nullptr;
        if (!dst_->release(block_size_)) {
            return false;
        }
    }
    block_ = dst_->get();
    if (block_ == nullptr) {
        return false;
    }
    block_[0] = byte;
    count_ = 1;
    return true;
}

// The bytes put() takes one at a time, copied a span of the block at a time.
std::size_t KEL_CCITTDataOutStream::write(const unsigned char* bytes, std::size_t n) {
    std::size_t taken = 0;
    while (taken < n) {
        // With 4-byte blocks, 6 bytes go as 1 through put_in_new_block(), 3 copied, 1 in a new
        // block and 1 copied.
        if (block_ != nullptr && count_ != 0 && count_ < block_size_) {
            const std::uint64_t span = std::min<std::uint64_t>(n - taken, block_size_ - count_);
            std::memcpy(block_ + count_, bytes + taken, static_cast<std::size_t>(span));
            count_ += span;
            taken += static_cast<std::size_t>(span);
        } else if (put_in_new_block(bytes[taken])) {
            ++taken;
        } else {
            break;
        }
    }
    return taken;
}

bool KEL_CCITTDataOutStream::flush() {
    bool ok = true;
    // An empty stream has nothing to release, so a repeated flush() returns true.
    if (count_ != 0) {
        ok = dst_->release(count_);
    }
    block_ = nullptr;
    count_ = 0;
    return ok;
}

}  // namespace kel
