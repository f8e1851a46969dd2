#pragma once

#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"

namespace kel {

class KEL_DstBufferProxy;

// Base of the sized buffers: capacity, block sizes and the writer/reader state. Readers of a
// real buffer are made through its proxy, never on the buffer itself.
class KEL_DstBufferBase : public KEL_DstBufferImpl {
public:
    enum State : int { open = 0, ended = 1, ready = 2, holding = 3, holding_temporary = 4 };

    explicit KEL_DstBufferBase(KEL_Manager& manager) : KEL_DstBufferImpl(manager) {}
    ~KEL_DstBufferBase() override = default;

    bool terminate() override { return true; }
    // W can be set only while open, within the capacity.
    bool block_bytes(unsigned long n) override;
    unsigned long block_bytes() const override { return block_bytes_; }
    // Sets R and makes the buffer ready.
    bool src_block_bytes(unsigned long n) override;
    unsigned long src_block_bytes() const override { return src_block_bytes_; }
    KEL_SrcBuffer* src_buffer() override { return nullptr; }
    KEL_Vector<KEL_SrcBuffer*> src_buffer(unsigned long) override {
        return KEL_Vector<KEL_SrcBuffer*>(manager());
    }

    // The writer is gone: no more writer gets; readers read on.
    virtual void end() { state_ = ended; }
    // The most bytes the writer may produce; 0 is refused.
    virtual bool initiate(unsigned long capacity);

    bool proxy(KEL_DstBufferProxy* proxy) {
        proxy_ = proxy;
        return true;
    }
    KEL_DstBufferProxy* proxy() const { return proxy_; }

    int state() const { return state_; }
    unsigned long written() const { return written_; }
    unsigned long capacity() const { return capacity_; }

    // One step of the engine registered as writer of dst (normally the buffer's proxy).
    static bool fill(KEL_Manager& manager, KEL_DstBuffer* dst);
    static bool fill_skip(KEL_Manager& manager, KEL_DstBuffer* dst);

protected:
    int state_ = open;
    unsigned long written_ = 0;
    unsigned long skipped_ = 0;
    KEL_DstBufferProxy* proxy_ = nullptr;
    unsigned long capacity_ = 0;
    unsigned long block_bytes_ = 0;
    unsigned long src_block_bytes_ = 0;
};

}  // namespace kel
