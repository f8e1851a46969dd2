#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"

namespace kel {

class KEL_Header;
class KEL_SrcBuffer;

// The kh input rows a kernel operation needs for one output row, each widened by the kernel's
// reach beyond the left and right edges. After fill(), rows()[i] is input row c - center_y + i of
// the current row c, with image pixel 0 at byte left(). Variants decide what lies outside.
class KEL_RingBuffer : public KEL_Object {
public:
    explicit KEL_RingBuffer(KEL_Manager& manager) : KEL_Object(manager), kernel_() {}
    ~KEL_RingBuffer() override = default;

    bool terminate() override;
    // Moves the current row down by one and brings the window up to date.
    virtual bool fill() = 0;
    // Moves the current row down by one; the window is brought up to date by a later fill().
    virtual bool skip();
    // Brings the window up to date for the current row after skips.
    virtual bool synchronize();
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                          const KEL_KernelAttr& kernel);

    unsigned char* const* rows() const { return table_; }
    std::uint64_t row_bytes() const { return row_bytes_; }
    std::uint64_t left() const { return left_; }

protected:
    // The next source row into row at byte left (no widening); false when the source ended.
    bool read_row(unsigned char* row);
    bool skip_source_row();
    bool source_left() const { return source_rows_ < height_; }

    unsigned char** table_ = nullptr;
    std::uint64_t source_rows_ = 0;
    bool started_ = false;
    std::uint64_t pending_ = 0;
    std::uint64_t row_count_ = 0;
    std::uint64_t left_ = 0;
    std::uint64_t last_ = 0;
    std::uint64_t row_bytes_ = 0;
    std::uint64_t kh_ = 0;
    std::uint64_t cy_ = 0;
    KEL_SrcBuffer* source_ = nullptr;
    unsigned char* memory_ = nullptr;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint16_t pb_ = 0;
    KEL_KernelAttr kernel_;

private:
    std::uint64_t image_bytes_ = 0;
};

// Outside the image the outermost pixels and rows repeat (edge replication). Kept rows are
// never copied: only the row table turns.
class KEL_RingBufferOutlineCopy : public KEL_RingBuffer {
public:
    explicit KEL_RingBufferOutlineCopy(KEL_Manager& manager) : KEL_RingBuffer(manager) {}
    ~KEL_RingBufferOutlineCopy() override = default;

    static KEL_RingBufferOutlineCopy* create(KEL_Manager& manager, KEL_SrcBuffer* source,
                                             const KEL_Header* header,
                                             const KEL_KernelAttr& kernel);
    bool fill() override;

private:
    // Reads the next source row into entry e and widens it, or repeats the row above.
    bool bring_row(std::uint64_t e);
    void widen(unsigned char* row) const;
};

// Outside the image every pixel is one constant value, given per channel.
class KEL_RingBufferConstantFill : public KEL_RingBuffer {
public:
    explicit KEL_RingBufferConstantFill(KEL_Manager& manager)
        : KEL_RingBuffer(manager), pixel_(manager) {}
    ~KEL_RingBufferConstantFill() override = default;

    static KEL_RingBufferConstantFill* create(KEL_Manager& manager, KEL_SrcBuffer* source,
                                              const KEL_Header* header,
                                              const KEL_KernelAttr& kernel,
                                              const KEL_Vector<unsigned int>& values);
    static KEL_RingBufferConstantFill* create(KEL_Manager& manager, KEL_SrcBuffer* source,
                                              const KEL_Header* header,
                                              const KEL_KernelAttr& kernel,
                                              const KEL_Vector<int>& values);
    static KEL_RingBufferConstantFill* create(KEL_Manager& manager, KEL_SrcBuffer* source,
                                              const KEL_Header* header,
                                              const KEL_KernelAttr& kernel,
                                              const KEL_Vector<float>& values);
    static KEL_RingBufferConstantFill* create(KEL_Manager& manager, KEL_SrcBuffer* source,
                                              const KEL_Header* header,
                                              const KEL_KernelAttr& kernel,
                                              const KEL_Vector<double>& values);

    bool fill() override;
    using KEL_RingBuffer::initiate;
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                          const KEL_KernelAttr& kernel, const KEL_Vector<unsigned int>& values);
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                          const KEL_KernelAttr& kernel, const KEL_Vector<int>& values);
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                          const KEL_KernelAttr& kernel, const KEL_Vector<float>& values);
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header,
                          const KEL_KernelAttr& kernel, const KEL_Vector<double>& values);

private:
    template <class T>
    bool store(const KEL_Header* header, const KEL_Vector<T>& values);
    void constant(unsigned char* p, std::uint64_t bytes) const;
    // Fills entries from..kh-1: the constant, and the next source rows while there are any.
    bool bring_rows(std::uint64_t from);

    KEL_Vector<unsigned char> pixel_;
};

}  // namespace kel
