/*
 * Holds the settings that a stream buffer needs before data can flow. The capacity comes first
 * because the writer block size W is checked against it, then W, then the reader block size R.
 * Setting R moves the state to ready.
 */
#include "kel/src/framework/buffer/public/kel_dstbufferbase.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"

namespace kel {

bool KEL_DstBufferBase::initiate(unsigned long capacity) {
    if (capacity == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstBufferBase::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    capacity_ = capacity;
    return true;
}

// W is accepted only in the open state, so it stays fixed once src_block_bytes() has set R.
bool KEL_DstBufferBase::block_bytes(unsigned long n) {
    if (state_ != open) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_DstBufferBase::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    if (n == 0 || n > capacity_) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstBufferBase::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    block_bytes_ = n;
    return true;
}

// Has no state check, unlike block_bytes(): a reader may set R again, and the last value counts.
bool KEL_DstBufferBase::src_block_bytes(unsigned long n) {
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DstBufferBase::src_block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    src_block_bytes_ = n;
    state_ = ready;
    return true;
}

bool KEL_DstBufferBase::fill(KEL_Manager& manager, KEL_DstBuffer* dst) { return manager.fill(dst); }

bool KEL_DstBufferBase::fill_skip(KEL_Manager& manager, KEL_DstBuffer* dst) {
    return manager.fill_skip(dst);
}

}  // namespace kel
