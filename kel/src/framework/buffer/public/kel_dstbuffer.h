#pragma once

#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

// The writer's side of a link between two engines. Per step the writer takes a block with
// get(), fills at most block_bytes() bytes and commits them with release(n).
class KEL_DstBuffer : public KEL_Object {
public:
    explicit KEL_DstBuffer(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_DstBuffer() override = default;

    // The writer block size W.
    virtual bool block_bytes(unsigned long n) = 0;
    virtual unsigned long block_bytes() const = 0;
    // A block of at least W writable bytes, or null.
    virtual unsigned char* get() = 0;
    // Commits the first n bytes of the block from get(); 0 hands it back.
    virtual bool release(unsigned long n) = 0;
};

}  // namespace kel
