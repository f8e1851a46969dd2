#pragma once

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_SrcBufferImpl;
// Device memory: named by the device variants of the reader calls, served by no buffer here.
class KEL_DeviceManager;
class KEL_DeviceContext;
class KEL_DeviceQueue;

// Base of every destination buffer: the reader-side calls that readers make on their buffer,
// and reader creation (a buffer makes readers once: one reader or one group).
class KEL_DstBufferImpl : public KEL_DstBuffer {
public:
    explicit KEL_DstBufferImpl(KEL_Manager& manager) : KEL_DstBuffer(manager) {}
    ~KEL_DstBufferImpl() override = default;

    // The reader block size R.
    virtual bool src_block_bytes(unsigned long n) = 0;
    virtual unsigned long src_block_bytes() const = 0;
    // The bytes at stream position pos, n of them (at most R); null at the end.
    virtual const unsigned char* src_get(unsigned long pos, unsigned long& n) = 0;
    // The same bytes in caller memory (R bytes).
    virtual bool src_get(unsigned char* mem, unsigned long pos, unsigned long& n) = 0;
    // Device variant: null (n = 0) for every buffer of the library.
    virtual const unsigned char* src_get(KEL_DeviceManager& device, KEL_DeviceContext& context,
                                         unsigned long pos, unsigned long& n,
                                         KEL_DeviceQueue** queue);
    // Passes over the block at pos; n: bytes the reader advances. Default: src_get.
    virtual bool src_skip(const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n);
    // Device variant: false (n = 0) for every buffer of the library.
    virtual bool src_skip(KEL_DeviceManager& device, KEL_DeviceContext& context,
                          const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n,
                          KEL_DeviceQueue** queue);
    // The reader needs no byte before pos any more.
    virtual bool src_release(const KEL_SrcBuffer* reader, unsigned long pos) = 0;
    // The reader is gone.
    virtual bool src_end(const KEL_SrcBuffer* reader) = 0;
    // A reader whose calls go to owner; refused once readers were made.
    virtual KEL_SrcBufferImpl* create_src_buffer(KEL_DstBufferImpl* owner);
    // count readers at once, or an empty vector.
    virtual KEL_Vector<KEL_SrcBuffer*> create_src_buffer(KEL_DstBufferImpl* owner,
                                                         unsigned long count);
    // The writer engine goes away; nothing to do for the library's buffers.
    virtual void notify() {}
    virtual KEL_SrcBuffer* src_buffer();
    virtual KEL_Vector<KEL_SrcBuffer*> src_buffer(unsigned long count);

private:
    bool readers_created_ = false;
};

}  // namespace kel
