#pragma once

#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

// A reader of one destination buffer. Each reader moves through the same byte stream at its
// own pace; a release always gives back the oldest block still held.
class KEL_SrcBuffer : public KEL_Object {
public:
    explicit KEL_SrcBuffer(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_SrcBuffer() override = default;

    // The reader block size R, shared by every reader of the buffer.
    virtual bool block_bytes(unsigned long n) = 0;
    virtual unsigned long block_bytes() const = 0;
    // The next block in place; *n receives its size. With n null only whole blocks are
    // handed out: a short tail counts as consumed and null is returned.
    virtual const unsigned char* get(unsigned long* n) = 0;
    // The next block copied into (or produced directly in) mem, which holds R bytes.
    virtual bool get(unsigned char* mem, unsigned long* n) = 0;
    // Passes over one block; no release follows.
    virtual bool skip() = 0;
    virtual bool release() = 0;
};

}  // namespace kel
