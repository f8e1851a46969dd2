#include "kel/src/core/ccitt/public/kel_ccittdataoutstream.h"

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

bool KEL_CCITTDataOutStream::flush() {
    bool ok = true;
    if (count_ != 0) {
        ok = dst_->release(count_);
    }
    block_ = nullptr;
    count_ = 0;
    return ok;
}

}  // namespace kel
