#pragma once

#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_DstBufferImpl;

// The library's reader: a position in its owner's stream and the count of blocks it got and
// gave back. Every call goes to the owner (as a rule the proxy of the buffer).
class KEL_SrcBufferImpl : public KEL_SrcBuffer {
public:
    explicit KEL_SrcBufferImpl(KEL_Manager& manager)
        : KEL_SrcBuffer(manager), held_skips_(manager) {}
    ~KEL_SrcBufferImpl() override = default;

    bool terminate() override;
    bool block_bytes(unsigned long n) override;
    unsigned long block_bytes() const override;
    const unsigned char* get(unsigned long* n) override;
    bool get(unsigned char* mem, unsigned long* n) override;
    bool skip() override;
    bool release() override;

    // Binds the reader to owner, takes the owner's writer block size and holds the owner.
    virtual bool initiate(KEL_DstBufferImpl* owner);

    // The common tail of the gets, and a skip of bytes the caller passed over itself.
    bool update(unsigned long* n, unsigned long bytes);
    bool skip_release(unsigned long& bytes);

    KEL_DstBufferImpl* owner() const { return owner_; }

protected:
    // The position in the owner's stream and the blocks got and given back, which a reader of
    // its own kind keeps too.
    unsigned long position_ = 0;
    unsigned long gets_ = 0;
    unsigned long releases_ = 0;

private:
    // Bytes skipped while blocks were held, after the first `gets` blocks: they are given up
    // with the release of the block before them, never before it.
    struct HeldSkip {
        unsigned long gets;
        unsigned long bytes;
    };

    // Gives up everything before the oldest block still held (the position when none is).
    bool release_done();

    KEL_DstBufferImpl* owner_ = nullptr;
    // Skipped bytes that lie before the oldest held block.
    unsigned long skipped_ = 0;
    KEL_Vector<HeldSkip> held_skips_;
};

}  // namespace kel
