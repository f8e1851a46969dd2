#pragma once

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The byte window a buffering decorator keeps over its stream: the byte at stream position p
// (begin <= p < end) lies at offset p - begin. The decorators move begin, current and end;
// this class owns the memory.
class KEL_StreamBuffer {
public:
    explicit KEL_StreamBuffer(KEL_Manager& manager) : buffer_manager_(manager) {}
    KEL_StreamBuffer(const KEL_StreamBuffer&) = delete;
    KEL_StreamBuffer& operator=(const KEL_StreamBuffer&) = delete;
    virtual ~KEL_StreamBuffer();

    // n zeroed bytes; n below 1 is refused.
    bool initial_allocate(long n);
    // A new memory of n zeroed bytes with the bytes of [current, end) at their offsets. A size
    // that could not hold them (below end - begin) is refused, as is a failed allocation: the
    // old memory and size stay. Returns the size in force.
    long set_buffer_size(long n);

protected:
    KEL_Manager& buffer_manager_;
    unsigned char* buffer_ = nullptr;
    long long buffer_begin_ = 0;
    long long buffer_current_ = 0;
    long long buffer_end_ = 0;
    long long buffer_size_ = 0;
};

}  // namespace kel
