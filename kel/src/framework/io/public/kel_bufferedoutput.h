#pragma once

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bufferable.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_outputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_streambuffer.h"

namespace kel {

template <class S>
class KEL_OutputStorageBuffer;

// Gathers small writes in memory and passes them on in large pieces while the writer may
// still move around. Memory [begin, end) holds bytes not yet written, which go to the inner
// storage (standing at begin) at the next flush; current is the write position. put() is
// final and inline for callers that hold the buffer's own type. Gaps left by skips past the
// written data are zero bytes; data already written that a skip passes over is kept.
template <>
class KEL_OutputStorageBuffer<KEL_OutputStorage>
    : public KEL_Decorator<KEL_Pointer<KEL_OutputStorage>>,
      public KEL_StreamBuffer,
      public KEL_Bufferable {
    using Base = KEL_Decorator<KEL_Pointer<KEL_OutputStorage>>;

public:
    explicit KEL_OutputStorageBuffer(KEL_Manager& manager)
        : Base(manager), KEL_StreamBuffer(manager) {}
    using Base::initiate;

    static KEL_OutputStorageBuffer* create(KEL_Manager& manager,
                                           KEL_Pointer<KEL_OutputStorage> inner, long size) {
        return KEL_ObjectCreator<KEL_OutputStorageBuffer>::create(manager, inner, size);
    }

    bool terminate() override;
    bool closed() const override { return !inner_; }
    int put(unsigned char value) final {
        const long long offset = buffer_current_ - buffer_begin_;
        if (buffer_begin_ < buffer_end_ && offset < buffer_size_) {
            const long long next = buffer_current_ + 1;
            buffer_current_ = next;
            if (next > buffer_end_) {
                buffer_end_ = next;
            }
            buffer_[offset] = value;  // last: the byte store may alias the fields
            return value;
        }
        return put_slow(value);
    }
    // A null buffer leaves a gap, as skip(n) does.
    long write(const unsigned char* buffer, long n) override;
    long skip(long n) override;
    // Flushes first, so the reader sees every byte written so far.
    KEL_InputStorage* create_input() override;
    long long move(long long d) override;
    bool move_from_begin(long long offset) override {
        return KEL_OutputStorage::move_from_begin(offset);
    }
    bool move_from_end(long long offset) override {
        return KEL_OutputStorage::move_from_end(offset);
    }
    long long position() const override { return buffer_current_; }
    // Flushes; 0 when that fails.
    long long size() override;
    bool to_begin() override;
    bool to_end() override;

    long buffer_size() const override { return static_cast<long>(buffer_size_); }
    bool flush() override;
    // Flushes first: the held bytes are unwritten data and must not be lost with the memory.
    long set_buffer_size(long n) override;
    virtual bool initiate(KEL_Pointer<KEL_OutputStorage> inner, long size);

    // Flushes and forgets the inner storage.
    bool close();
    long write_n(const unsigned char* buf, long n);
    // Drops the held bytes unwritten.
    void set_empty() {
        raise_known(buffer_end_);
        buffer_begin_ = buffer_end_ = buffer_current_;
    }
    bool written() const { return buffer_begin_ < buffer_end_; }
    bool is_in_buffer() const { return is_in_buffer(buffer_current_); }
    bool is_in_buffer(long long pos) const { return buffer_begin_ <= pos && pos < buffer_end_; }
    unsigned char* current_pointer() const { return buffer_ + (buffer_current_ - buffer_begin_); }

    long long buffer_begin() const { return buffer_begin_; }
    long long buffer_current() const { return buffer_current_; }
    long long buffer_end() const { return buffer_end_; }
    void buffer_begin(long long p) { buffer_begin_ = p; }
    void buffer_current(long long p) { buffer_current_ = p; }
    void buffer_end(long long p) {
        raise_known(buffer_end_);
        buffer_end_ = p;
    }

private:
    void raise_known(long long p) {
        if (p > known_size_) {
            known_size_ = p;
        }
    }
    // After data landed in memory up to p. The known size takes in end lazily (see
    // known_size()), which keeps the per-byte path short.
    void landed(long long p) {
        if (p > buffer_end_) {
            buffer_end_ = p;
        }
    }
    long long known_size() const { return known_size_ > buffer_end_ ? known_size_ : buffer_end_; }
    int put_slow(unsigned char value);

    long long known_size_ = 0;
};

}  // namespace kel
