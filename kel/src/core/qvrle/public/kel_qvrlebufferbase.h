#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrleruns.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// What every store of qv_rle lines keeps: the source, its descriptor and one block of memory.
class KEL_QVRLEBufferBase : public KEL_Object {
public:
    using Pair = qvrle::Pair;
    using Runs = KEL_Vector<Pair>;

    // Keeps the source buffer alive while lines remain to be read.
    class SrcBufHolder : public KEL_Object {
    public:
        explicit SrcBufHolder(KEL_Manager& manager) : KEL_Object(manager) {}
        ~SrcBufHolder() override = default;
        bool terminate() override { return true; }
        bool initiate() { return true; }
    };

    // Reads one stored line run by run, or builds a line of its own. It shares a stored line
    // until it is changed, then works on its own copy.
    class LineIterator {
    public:
        explicit LineIterator(KEL_Manager& manager);
        // Over the runs of v, at run p.
        LineIterator(const Runs& v, std::uint64_t p);
        // Over count runs at line, at run p.
        LineIterator(KEL_Manager& manager, const Pair* line, std::uint64_t count, std::uint64_t p);
        LineIterator(const LineIterator& other);
        LineIterator& operator=(const LineIterator& other);
        ~LineIterator() = default;

        const Pair& operator*() const { return line()[position_]; }
        const Pair* operator->() const { return line() + position_; }
        bool operator==(const LineIterator& other) const {
            return line() == other.line() && position_ == other.position_;
        }
        bool operator!=(const LineIterator& other) const { return !(*this == other); }
        LineIterator operator++(int);
        LineIterator operator--(int);

        bool is_begin() const { return position_ == 0; }
        bool is_end() const { return position_ == count_; }
        void to_begin() { position_ = 0; }
        void to_end() { position_ = line_size(); }
        void reset();
        std::uint64_t position() const { return position_; }
        std::uint64_t count() const { return count_; }

        // Appends a run to the own copy of the line (made first when the line is shared).
        bool put_s_e(std::uint32_t start, std::uint32_t end);
        bool put_s_n(std::uint32_t start, std::uint32_t next) { return put_s_e(start, next - 1); }
        // This line becomes a AND b (or a OR b) over their first count() runs.
        bool intersect(const LineIterator& a, const LineIterator& b);
        bool merge(const LineIterator& a, const LineIterator& b);
        // Every run of the line and the end-of-line pair into dst's blocks.
        bool write(KEL_DstBuffer& dst) const;

    private:
        const Pair* line() const { return shared_ != nullptr ? shared_ : runs_.data(); }
        std::uint64_t line_size() const { return shared_ != nullptr ? shared_size_ : runs_.size(); }
        // Makes the own runs a copy of [line, line + n); false when they cannot grow.
        bool own_copy(const Pair* line, std::uint64_t n);
        void take_line_of(const LineIterator& other);

        Runs runs_;
        const Pair* shared_ = nullptr;
        std::uint64_t shared_size_ = 0;
        std::uint64_t position_ = 0;
        std::uint64_t count_ = 0;
    };

    explicit KEL_QVRLEBufferBase(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_QVRLEBufferBase() override = default;

    bool terminate() override;
    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* descriptor);

    // Bytes of the largest line of this width: 8 x (ceil(width / 2) + 1).
    static std::uint32_t need_bytes(std::uint32_t width) { return (width * 4 + 12) & ~7u; }

protected:
    // 1 bit, 1 channel, u_integer, qv_rle, width and height below 2^32.
    static bool acceptable(const KEL_Header& descriptor);
    // The source is no longer needed once every line has been read.
    void release_holder();

    unsigned char* block_memory = nullptr;
    KEL_SrcBuffer* src = nullptr;
    const KEL_Header* header = nullptr;
    SrcBufHolder* holder = nullptr;
};

}  // namespace kel
