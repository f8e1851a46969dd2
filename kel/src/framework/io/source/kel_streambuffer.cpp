/*
 * Manages the memory block behind a buffered stream, taking it from the manager and giving it back
 * on destruction. Both sizing methods obtain the new block before they release the old one, so a
 * failed allocation leaves the former block and size in place.
 */
#include "kel/src/framework/io/public/kel_streambuffer.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_StreamBuffer::~KEL_StreamBuffer() { buffer_manager_.deallocate(buffer_); }

bool KEL_StreamBuffer::initial_allocate(long n) {
    if (n < 1) {
        buffer_manager_.status(KEL_ERROR_INVALID_PARAM, "KEL_StreamBuffer::initial_allocate()",
                               __FILE__, __LINE__);
        return false;
    }
    auto* memory =
        static_cast<unsigned char*>(buffer_manager_.callocate(static_cast<unsigned long>(n)));
    if (memory == nullptr) {
        return false;
    }
    buffer_manager_.deallocate(buffer_);
    buffer_ = memory;
    buffer_size_ = n;
    return true;
}

long KEL_StreamBuffer::set_buffer_size(long n) {
    // Without pending bytes between current and end, a size of 1 or more is enough.
    const bool keeps = buffer_current_ < buffer_end_;
    // The kept bytes stay at their offsets, so the new memory must reach end - begin.
    if (n < 1 || (keeps && n < buffer_end_ - buffer_begin_)) {
        buffer_manager_.status(KEL_ERROR_INVALID_PARAM, "KEL_StreamBuffer::set_buffer_size()",
                               __FILE__, __LINE__);
        // A refusal returns the size still in force, not an error value.
        return static_cast<long>(buffer_size_);
    }
    auto* memory =
        static_cast<unsigned char*>(buffer_manager_.callocate(static_cast<unsigned long>(n)));
    if (memory == nullptr) {
        return static_cast<long>(buffer_size_);
    }
    if (keeps && buffer_ != nullptr) {
        const long long offset = buffer_current_ - buffer_begin_;
        // With current at offset 60 and end at 100, 40 bytes are copied to offset 60, so n must be
        // at least 100.
        std::memcpy(memory + offset, buffer_ + offset,
                    static_cast<size_t>(buffer_end_ - buffer_current_));
    }
    buffer_manager_.deallocate(buffer_);
    buffer_ = memory;
    buffer_size_ = n;
    return n;
}

}  // namespace kel
