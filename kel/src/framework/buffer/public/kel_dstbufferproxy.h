#pragma once

#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"

namespace kel {

class KEL_DstBufferBase;

// What a new engine writes to before its real buffer exists. It remembers the writer block
// size until the workflow binds the real buffer (the entity), then forwards everything to it
// and owns it. Readers are made on the proxy, so they keep it (and the entity) alive.
class KEL_DstBufferProxy : public KEL_DstBufferImpl {
public:
    explicit KEL_DstBufferProxy(KEL_Manager& manager) : KEL_DstBufferImpl(manager) {}
    ~KEL_DstBufferProxy() override = default;

    // Ends the entity (its writer is gone), then the ordinary release.
    bool destroy() override;
    // Destroys the entity.
    bool terminate() override;

    bool block_bytes(unsigned long n) override;
    unsigned long block_bytes() const override;
    unsigned char* get() override;
    bool release(unsigned long n) override;

    bool src_block_bytes(unsigned long n) override;
    unsigned long src_block_bytes() const override;
    using KEL_DstBufferImpl::src_get;  // keeps the device variants visible
    using KEL_DstBufferImpl::src_skip;
    const unsigned char* src_get(unsigned long pos, unsigned long& n) override;
    bool src_get(unsigned char* mem, unsigned long pos, unsigned long& n) override;
    bool src_skip(const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n) override;
    bool src_release(const KEL_SrcBuffer* reader, unsigned long pos) override;
    bool src_end(const KEL_SrcBuffer* reader) override;
    KEL_SrcBufferImpl* create_src_buffer(KEL_DstBufferImpl* owner) override;
    KEL_Vector<KEL_SrcBuffer*> create_src_buffer(KEL_DstBufferImpl* owner,
                                                 unsigned long count) override;
    void notify() override;
    KEL_SrcBuffer* src_buffer() override;
    KEL_Vector<KEL_SrcBuffer*> src_buffer(unsigned long count) override;

    bool initiate() { return true; }

    // Binds the real buffer: applies the remembered W to it and makes it point back here.
    bool entity(KEL_DstBufferBase* entity);
    KEL_DstBufferBase* entity() const { return entity_; }

private:
    // Calls that need a bound buffer report an invalid operation without one.
    bool unbound(const char* function) const;

    KEL_DstBufferBase* entity_ = nullptr;
    unsigned long block_bytes_ = 0;
};

}  // namespace kel
