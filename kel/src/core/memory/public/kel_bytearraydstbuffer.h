#pragma once

#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"

namespace kel {

class KEL_Header;

// A destination buffer whose whole stream already lies in a caller's array: readers get
// pointers straight into it, and nobody may write.
class KEL_ByteArrayDstBuffer : public KEL_DstBufferImpl {
public:
    explicit KEL_ByteArrayDstBuffer(KEL_Manager& manager) : KEL_DstBufferImpl(manager) {}
    ~KEL_ByteArrayDstBuffer() override = default;

    // consumed may be null; otherwise it is set to 0 and follows the furthest byte handed out.
    static KEL_ByteArrayDstBuffer* create(KEL_Manager& manager, const KEL_Header& header,
                                          const unsigned char* data, unsigned long length,
                                          unsigned long* consumed);

    bool terminate() override { return true; }
    bool block_bytes(unsigned long n) override;
    unsigned long block_bytes() const override { return block_bytes_; }
    unsigned char* get() override;
    bool release(unsigned long n) override;

    bool src_block_bytes(unsigned long n) override;
    unsigned long src_block_bytes() const override { return src_block_bytes_; }
    using KEL_DstBufferImpl::src_get;  // keeps the device variants visible
    using KEL_DstBufferImpl::src_skip;
    const unsigned char* src_get(unsigned long pos, unsigned long& n) override;
    bool src_get(unsigned char* mem, unsigned long pos, unsigned long& n) override;
    bool src_skip(const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n) override;
    bool src_release(const KEL_SrcBuffer*, unsigned long) override { return true; }
    bool src_end(const KEL_SrcBuffer*) override { return true; }

    virtual bool initiate(const KEL_Header& header, const unsigned char* data, unsigned long length,
                          unsigned long* consumed);

private:
    unsigned long block_bytes_ = 0;
    unsigned long src_block_bytes_ = 0;
    const unsigned char* data_ = nullptr;
    unsigned long length_ = 0;
    // The array holds less than the raw image its header describes.
    bool short_ = false;
    unsigned long own_consumed_ = 0;
    unsigned long* consumed_ = &own_consumed_;
};

}  // namespace kel
