#pragma once

#include <cstring>

#include "kel/src/framework/io/public/kel_bufferable.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_inputstreamdecorator.h"
#include "kel/src/framework/io/public/kel_movableinputstreamdecorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_streambuffer.h"

namespace kel {

// Reads its inner stream in pieces of the buffer size and serves get, read and skip from
// memory; after close() it reads nothing. get(), read() and skip() are final, so a caller that
// holds the buffer's own type gets them inline; only a refill goes through a virtual call. A short
// count does not mean the end (only 0 does, or -1 from get).
template <class T>
class KEL_InputStreamBuffer;

// The sequential buffer's non-virtual move(); the movable forms have their own virtual one,
// which this must not hide.
template <class T, class Buffer>
class KEL_BufferForwardMove {};

template <class Buffer>
class KEL_BufferForwardMove<KEL_InputStream, Buffer> {
public:
    long long move(long long d) { return static_cast<Buffer*>(this)->forward_move(d); }
};

template <class T>
class KEL_InputStreamBuffer : public KEL_Decorator<KEL_Pointer<T>>,
                              public KEL_StreamBuffer,
                              public KEL_Bufferable,
                              public KEL_BufferForwardMove<T, KEL_InputStreamBuffer<T>> {
    using Base = KEL_Decorator<KEL_Pointer<T>>;

public:
    explicit KEL_InputStreamBuffer(KEL_Manager& manager)
        : Base(manager), KEL_StreamBuffer(manager) {}
    using Base::initiate;

    static KEL_InputStreamBuffer* create(KEL_Manager& manager, KEL_Pointer<T> inner, long size) {
        return KEL_ObjectCreator<KEL_InputStreamBuffer>::create(manager, inner, size);
    }

    int get() final {
        if (buffer_current_ < buffer_end_) {
            return buffer_[buffer_current_++ - buffer_begin_];
        }
        return get_refill();
    }
    // A null buffer skips the bytes.
    long read(unsigned char* buffer, long n) final { return n <= 0 ? 0 : read_n(buffer, n); }
    long skip(long n) final { return n <= 0 ? 0 : read_n(nullptr, n); }

    long buffer_size() const override { return static_cast<long>(buffer_size_); }
    // Refill: the unread bytes go to the front and one inner read fills the room behind them.
    bool flush() override {
        if (!this->inner_) {
            return false;
        }
        const long long unread = buffer_end_ - buffer_current_;
        if (unread > 0 && buffer_current_ != buffer_begin_) {
            std::memmove(buffer_, buffer_ + (buffer_current_ - buffer_begin_),
                         static_cast<size_t>(unread));
        }
        buffer_begin_ = buffer_current_;
        buffer_end_ = buffer_current_ + (unread > 0 ? unread : 0);
        const long long room = buffer_size_ - (buffer_end_ - buffer_begin_);
        if (room <= 0) {
            return true;
        }
        const long r =
            this->inner_->read(buffer_ + (buffer_end_ - buffer_begin_), static_cast<long>(room));
        if (r > 0) {
            buffer_end_ += r;
        }
        return r > 0;
    }
    // The bytes already delivered are let go first, so that only unread bytes are carried
    // over and nothing behind the position reads back from a memory that no longer has it.
    long set_buffer_size(long n) override {
        compact();
        return KEL_StreamBuffer::set_buffer_size(n);
    }
    virtual bool initiate(KEL_Pointer<T> inner, long size) {
        if (!Base::initiate(inner)) {
            return false;
        }
        return initial_allocate(size);
    }
    // Called when the memory is used up (current = end).
    virtual long out_buffer_move(unsigned char* buf, long n) {
        if (!this->inner_) {
            return 0;
        }
        empty_buffer();
        if (n < buffer_size_) {
            const long r = this->inner_->read(buffer_, static_cast<long>(buffer_size_));
            if (r <= 0) {
                return 0;
            }
            buffer_end_ = buffer_current_ + r;
            const long c = n < r ? n : r;
            if (buf != nullptr) {
                std::memcpy(buf, buffer_, static_cast<size_t>(c));
            }
            buffer_current_ += c;
            return c;
        }
        long r = buf != nullptr ? this->inner_->read(buf, n) : this->inner_->skip(n);
        if (r < 0) {
            r = 0;
        }
        buffer_current_ += r;
        buffer_begin_ = buffer_end_ = buffer_current_;
        return r;
    }

    long read_n(unsigned char* buf, long n) {
        const long long avail = buffer_end_ - buffer_current_;
        if (avail <= 0) {
            return out_buffer_move(buf, n);
        }
        if (avail >= n) {
            return in_buffer_move(buf, n);
        }
        in_buffer_move(buf, static_cast<long>(avail));
        return static_cast<long>(avail) + out_buffer_move(buf != nullptr ? buf + avail : nullptr,
                                                          n - static_cast<long>(avail));
    }
    long in_buffer_move(unsigned char* buf, long n) {
        if (buf != nullptr && n > 0) {
            std::memcpy(buf, buffer_ + (buffer_current_ - buffer_begin_), static_cast<size_t>(n));
        }
        buffer_current_ += n;
        return n;
    }
    void empty_buffer() { buffer_begin_ = buffer_end_ = buffer_current_; }

    // Forward as skip, backward only inside the memory; the sequential form offers it as
    // move() (KEL_BufferForwardMove).
    long long forward_move(long long d) {
        if (d == 0) {
            return 0;
        }
        if (d > 0) {
            return skip(static_cast<long>(d));
        }
        const long long floor = buffer_begin_ - buffer_current_;
        const long long back = d > floor ? d : floor;
        buffer_current_ += back;
        return back;
    }

    long long buffer_begin() const { return buffer_begin_; }
    long long buffer_current() const { return buffer_current_; }
    long long buffer_end() const { return buffer_end_; }
    void buffer_begin(long long p) { buffer_begin_ = p; }
    void buffer_current(long long p) { buffer_current_ = p; }
    void buffer_end(long long p) { buffer_end_ = p; }

protected:
    void compact() {
        const long long unread = buffer_end_ - buffer_current_;
        if (unread > 0 && buffer_current_ != buffer_begin_) {
            std::memmove(buffer_, buffer_ + (buffer_current_ - buffer_begin_),
                         static_cast<size_t>(unread));
        }
        buffer_begin_ = buffer_current_;
        if (unread <= 0) {
            buffer_end_ = buffer_current_;
        }
    }

private:
    int get_refill() {
        unsigned char byte = 0;
        return out_buffer_move(&byte, 1) == 1 ? byte : -1;
    }
};

// Adds positions and moves; the inner object must stand at its position 0 when the buffer is
// made, and between calls it stands at end.
template <class T>
class KEL_MovableInputStreamBuffer : public KEL_InputStreamBuffer<T> {
    using Base = KEL_InputStreamBuffer<T>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_MovableInputStreamBuffer* create(KEL_Manager& manager, KEL_Pointer<T> inner,
                                                long size) {
        return KEL_ObjectCreator<KEL_MovableInputStreamBuffer>::create(manager, inner, size);
    }

    bool terminate() override {
        if (this->inner_) {
            close();
        }
        return true;
    }
    long long position() const override { return this->buffer_current_; }
    long long move(long long d) override {
        if (!this->inner_) {
            return 0;
        }
        if (d == 0) {
            return 0;
        }
        if (d > 0) {
            return this->skip(static_cast<long>(d));
        }
        if (this->buffer_current_ + d >= this->buffer_begin_) {
            this->buffer_current_ += d;
            return d;
        }
        const long long start = this->buffer_current_;
        const long long moved = this->inner_->move(start + d - this->buffer_end_);
        const long long now = this->buffer_end_ + moved;
        if (now < this->buffer_begin_ || now > this->buffer_end_) {
            this->buffer_begin_ = this->buffer_end_ = this->buffer_current_ = now;
        } else {
            this->buffer_current_ = now;
            this->inner_->move(this->buffer_end_ - now);
        }
        return this->buffer_current_ - start;
    }
    bool unget() override { return move(-1) == -1; }

    // Gives the read-ahead back: the inner object is left where the reader stopped.
    bool close() {
        if (!this->inner_) {
            return true;
        }
        this->inner_->move(this->buffer_current_ - this->inner_->position());
        this->empty_buffer();
        this->inner_.reset();
        return true;
    }
    bool is_in_buffer(long long pos) const {
        return this->buffer_begin_ <= pos && pos <= this->buffer_end_;
    }
};

// Storage operations of the two storage buffers.
template <class T>
class KEL_InputStorageBufferOps : public KEL_MovableInputStreamBuffer<T> {
    using Base = KEL_MovableInputStreamBuffer<T>;

public:
    using Base::Base;

    bool is_eos() const override {
        if (!this->inner_) {
            return true;
        }
        const long long size = this->inner_->size();
        return size == 0 || this->buffer_current_ == size;
    }
    bool to_begin() override {
        if (!this->inner_) {
            return false;
        }
        if (this->buffer_begin_ <= 0 && 0 <= this->buffer_end_) {
            this->buffer_current_ = 0;
            return true;
        }
        if (!this->inner_->to_begin()) {
            return false;
        }
        this->buffer_begin_ = this->buffer_current_ = this->buffer_end_ = 0;
        return true;
    }
    bool to_end() override {
        if (!this->inner_) {
            return false;
        }
        if (!this->inner_->to_end()) {
            return false;
        }
        this->buffer_current_ = this->inner_->position();
        if (this->buffer_current_ < this->buffer_begin_ ||
            this->buffer_current_ > this->buffer_end_) {
            this->buffer_begin_ = this->buffer_end_ = this->buffer_current_;
        }
        return true;
    }
    bool move_from_begin(long long n) override {
        this->move(n - this->buffer_current_);
        return this->buffer_current_ == n;
    }
    bool move_from_end(long long n) override {
        if (!this->inner_) {
            return false;
        }
        const long long size = this->inner_->size();
        const long long distance = size - this->buffer_current_ + (n > -size ? n : -size);
        return this->move(distance) == distance;
    }
};

template <class T>
class KEL_InputStorageBuffer;

// A read buffer over a storage.
template <>
class KEL_InputStorageBuffer<KEL_InputStorage>
    : public KEL_InputStorageBufferOps<KEL_InputStorage> {
    using Base = KEL_InputStorageBufferOps<KEL_InputStorage>;

public:
    using Base::Base;

    static KEL_InputStorageBuffer* create(KEL_Manager& manager, KEL_Pointer<KEL_InputStorage> inner,
                                          long size) {
        return KEL_ObjectCreator<KEL_InputStorageBuffer>::create(manager, inner, size);
    }
};

template <class T>
class KEL_InputStorageBidirectionalBuffer;

// A storage buffer that keeps up to half its size behind the position, so short backward
// moves need no inner read, and reuses what it still holds when it refills nearby.
template <>
class KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>
    : public KEL_InputStorageBufferOps<KEL_InputStorage> {
    using Base = KEL_InputStorageBufferOps<KEL_InputStorage>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_InputStorageBidirectionalBuffer* create(KEL_Manager& manager,
                                                       KEL_Pointer<KEL_InputStorage> inner,
                                                       long size) {
        return KEL_ObjectCreator<KEL_InputStorageBidirectionalBuffer>::create(manager, inner, size);
    }

    bool flush() override;
    long set_buffer_size(long n) override;
    bool initiate(KEL_Pointer<KEL_InputStorage> inner, long size) override;
    long out_buffer_move(unsigned char* buf, long n) override;

private:
    long long previous_begin_ = 0;
    long long previous_end_ = 0;
    long long half_ = 0;
};

}  // namespace kel
