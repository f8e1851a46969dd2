/*
 * Serves blocks of a caller's array to readers as pointers into it, copying only when the reader
 * brings its own memory. After initiate() the writer's block size is set first and the reader's
 * second; src_get() and src_skip() then work from positions the reader passes in. The consumed
 * counter is shared by these steps: it reports progress to the caller, and once it is nonzero the
 * reader's block size can no longer change.
 */
#include "kel/src/core/memory/public/kel_bytearraydstbuffer.h"

#include <algorithm>
#include <cstring>

#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_ByteArrayDstBuffer* KEL_ByteArrayDstBuffer::create(KEL_Manager& manager,
                                                       const KEL_Header& header,
                                                       const unsigned char* data,
                                                       unsigned long length,
                                                       unsigned long* consumed) {
    return KEL_ObjectCreator<KEL_ByteArrayDstBuffer>::create(manager, header, data, length,
                                                             consumed);
}

bool KEL_ByteArrayDstBuffer::initiate(const KEL_Header& header, const unsigned char* data,
                                      unsigned long length, unsigned long* consumed) {
    if (data == nullptr || length == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayDstBuffer::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    data_ = data;
    length_ = length;
    // With a null pointer the counter stays on the object's own field, so the other methods can
    // use it without a check.
    if (consumed != nullptr) {
        consumed_ = consumed;
    }
    *consumed_ = 0;
    // Only for raw data does the size follow from the header. For coded data short_ stays false,
    // and the end of the array is simply the end of the stream.
    if (header.encode_type() == KEL_EncodeType::raw()) {
        std::uint64_t plane = 0;
        if (!kel_plane_bytes(header, plane)) {
            return false;
        }
        short_ = length < plane;
    }
    return true;
}

bool KEL_ByteArrayDstBuffer::block_bytes(unsigned long n) {
    // A nonzero reader size means the reader is already set up, so the writer's size is frozen
    // from then on.
    if (src_block_bytes_ != 0) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::block_bytes()",
                         __FILE__, __LINE__);
        return false;
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayDstBuffer::block_bytes()", __FILE__,
                         __LINE__);
        return false;
    }
    block_bytes_ = n;
    return true;
}

unsigned char* KEL_ByteArrayDstBuffer::get() {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::get()", __FILE__,
                     __LINE__);
    return nullptr;
}

bool KEL_ByteArrayDstBuffer::release(unsigned long) {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::release()", __FILE__,
                     __LINE__);
    return false;
}

bool KEL_ByteArrayDstBuffer::src_block_bytes(unsigned long n) {
    if (*consumed_ != 0) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::src_block_bytes()",
                         __FILE__, __LINE__);
        return false;
    }
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayDstBuffer::src_block_bytes()",
                         __FILE__, __LINE__);
        return false;
    }
    src_block_bytes_ = n;
    return true;
}

const unsigned char* KEL_ByteArrayDstBuffer::src_get(unsigned long pos, unsigned long& n) {
    // The last block may be partial: with 250 bytes and blocks of 100, position 200 gives 50 bytes
    // and position 250 gives 0, a null without a status. If a raw header calls for 300 bytes,
    // short_ is set and position 200 already fails with an error.
    n = pos < length_ ? std::min(src_block_bytes_, length_ - pos) : 0;
    if (short_ && n < src_block_bytes_) {
        // The header promised more than the caller's array holds.
        n = 0;
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_ByteArrayDstBuffer::src_get()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (n == 0) {
        return nullptr;
    }
    *consumed_ = std::max(*consumed_, pos + n);
    return data_ + pos;
}

// mem needs room for one reader block, the most that the pointer variant reports in n.
bool KEL_ByteArrayDstBuffer::src_get(unsigned char* mem, unsigned long pos, unsigned long& n) {
    const unsigned char* p = src_get(pos, n);
    if (p == nullptr) {
        return false;
    }
    std::memcpy(mem, p, n);
    return true;
}

bool KEL_ByteArrayDstBuffer::src_skip(const KEL_SrcBuffer*, unsigned long pos, unsigned long& n) {
    // pos is compared first because length_ - pos would wrap around for a larger pos. Unlike
    // src_get(), a skip needs a full block: 50 bytes left with blocks of 100 is an error.
    if (pos > length_ || length_ - pos < src_block_bytes_) {
        n = 0;
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::src_skip()",
                         __FILE__, __LINE__);
        return false;
    }
    n = src_block_bytes_;
    *consumed_ = pos + n;
    return true;
}

}  // namespace kel
