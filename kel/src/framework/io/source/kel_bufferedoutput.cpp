/*
 * Collects small writes in memory and hands them to an inner output storage in larger pieces.
 * Bytes of [begin, end) wait in memory, and the position may move back among them to overwrite;
 * flush() writes the window out and leaves it empty at the position. Calls that need the storage's
 * true state, such as size(), create_input() and to_end(), flush first. The known size separates
 * data already written, which a skip passes over, from new ground, which is filled with zeros.
 */
#include "kel/src/framework/io/public/kel_bufferedoutput.h"

namespace kel {

using Buffer = KEL_OutputStorageBuffer<KEL_OutputStorage>;

bool Buffer::initiate(KEL_Pointer<KEL_OutputStorage> inner, long size) {
    if (!Base::initiate(inner) || !initial_allocate(size)) {
        return false;
    }
    known_size_ = inner_->size();
    // Starts with an empty window at the inner position, which need not be 0.
    buffer_begin_ = buffer_current_ = buffer_end_ = inner_->position();
    raise_known(buffer_current_);
    return true;
}

bool Buffer::terminate() {
    if (inner_) {
        close();
    }
    return true;
}

bool Buffer::close() {
    const bool result = flush();
    // Released even when the flush failed; later puts then give -1 and writes 0.
    inner_.reset();
    return result;
}

int Buffer::put_slow(unsigned char value) {
    if (!inner_) {
        return -1;
    }
    for (;;) {
        if (buffer_begin_ < buffer_end_) {
            const long long offset = buffer_current_ - buffer_begin_;
            if (offset < buffer_size_) {
                buffer_[offset] = value;
                landed(++buffer_current_);
                return value;
            }
            // The memory is full; after the flush the window is empty, so the next pass takes the
            // branch below.
            if (!flush()) {
                return -1;
            }
            continue;
        }
        // A memory of one byte would gain nothing by waiting, so its bytes are written directly.
        if (buffer_size_ >= 2) {
            buffer_[0] = value;
            landed(++buffer_current_);
            return value;
        }
        long w = inner_->write(&value, 1);
        if (w < 0) {
            w = 0;
        }
        buffer_current_ += w;
        buffer_begin_ = buffer_end_ = buffer_current_;
        raise_known(buffer_current_);
        return w == 1 ? value : -1;
    }
}

// A null buf stands for n zeros. Callers pass n above 0.
long Buffer::write_n(const unsigned char* buf, long n) {
    if (!inner_) {
        return 0;
    }
    for (;;) {
        if (buffer_begin_ < buffer_end_) {
            const long long offset = buffer_current_ - buffer_begin_;
            // The run must fit whole behind the position; otherwise the window is flushed and the
            // loop decides again with it empty.
            if (buffer_size_ - offset >= n) {
                if (buf != nullptr) {
                    std::memcpy(buffer_ + offset, buf, static_cast<size_t>(n));
                } else {
                    // The memory may still contain bytes from an earlier flush, so the gap is
                    // cleared.
                    std::memset(buffer_ + offset, 0, static_cast<size_t>(n));
                }
                buffer_current_ += n;
                landed(buffer_current_);
                return n;
            }
            if (!flush()) {
                return 0;
            }
            continue;
        }
        // A run as large as the memory goes straight to the inner storage: with 16 bytes of
        // memory, 15 wait and 16 pass.
        if (n < buffer_size_) {
            if (buf != nullptr) {
                std::memcpy(buffer_, buf, static_cast<size_t>(n));
            } else {
                std::memset(buffer_, 0, static_cast<size_t>(n));
            }
            buffer_current_ += n;
            landed(buffer_current_);
            return n;
        }
        long r = buf != nullptr ? inner_->write(buf, n) : inner_->skip(n);
        if (r < 0) {
            r = 0;
        }
        buffer_current_ += r;
        buffer_begin_ = buffer_end_ = buffer_current_;
        raise_known(buffer_current_);
        return r;
    }
}

long Buffer::write(const unsigned char* buffer, long n) {
    if (n <= 0) {
        return 0;
    }
    return buffer == nullptr ? skip(n) : write_n(buffer, n);
}

long Buffer::skip(long n) {
    if (n <= 0) {
        return 0;
    }
    // Over data already written the skip is a move; only what lies past it is new (zeros).
    const long long known = known_size();
    if (buffer_current_ + n <= known) {
        return static_cast<long>(move(n));
    }
    // A skip across the known end is split: at 8 with 10 known, a skip of 5 moves 2 and adds 3
    // zeros.
    long long passed = 0;
    if (known > buffer_current_) {
        passed = move(known - buffer_current_);
        // The move stopped short, so adding zeros here would overwrite existing data.
        if (buffer_current_ != known) {
            return static_cast<long>(passed);
        }
    }
    return static_cast<long>(passed) + write_n(nullptr, static_cast<long>(n - passed));
}

KEL_InputStorage* Buffer::create_input() {
    if (!inner_ || !flush()) {
        return nullptr;
    }
    return inner_->create_input();
}

bool Buffer::flush() {
    raise_known(buffer_end_);
    const long long n = buffer_end_ - buffer_begin_;
    if (n <= 0) {
        return true;
    }
    if (!inner_) {
        return false;
    }
    // Writes the whole window, also the part behind the position after a move back.
    long r = inner_->write(buffer_, static_cast<long>(n));
    if (r < 0) {
        r = 0;
    }
    const long long reached = buffer_begin_ + r;
    raise_known(reached);
    // After a short write the position cannot stay beyond what was taken. If it lies before that
    // point, the inner storage steps back to it: window [0, 10) with position 6 moves it by -4.
    if (buffer_current_ > reached) {
        buffer_current_ = reached;
    } else if (buffer_current_ < reached) {
        inner_->move(buffer_current_ - reached);
    }
    buffer_begin_ = buffer_end_ = buffer_current_;
    raise_known(buffer_current_);
    if (r != n) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_OutputStorageBuffer<Strm>::flush()", __FILE__,
                         __LINE__);
        return false;
    }
    return true;
}

long Buffer::set_buffer_size(long n) {
    // Emptying the window first lets the new memory be smaller than what was held; if the flush
    // fails, the old size stays.
    if (!flush()) {
        return static_cast<long>(buffer_size_);
    }
    return KEL_StreamBuffer::set_buffer_size(n);
}

long long Buffer::move(long long d) {
    if (!inner_) {
        return 0;
    }
    long long target = buffer_current_ + d;
    const long long known = known_size();
    if (target > known) {
        target = known;
    }
    if (buffer_begin_ <= target && target < buffer_end_) {
        buffer_current_ = target;
        return d;
    }
    const long long start = buffer_current_;
    if (buffer_begin_ < buffer_end_) {
        flush();
    }
    const long long p = inner_->position();
    // The flush may have left the inner storage short of start, so the difference is added to the
    // distance. With start 9, p 6 and d -4, it moves by -1 and reaches 5.
    inner_->move(d - (p - start));
    buffer_current_ = inner_->position();
    buffer_begin_ = buffer_end_ = buffer_current_;
    raise_known(buffer_current_);
    return buffer_current_ - start;
}

long long Buffer::size() {
    if (!inner_ || !flush()) {
        return 0;
    }
    return inner_->size();
}

bool Buffer::to_begin() {
    if (!inner_ || !flush() || !inner_->to_begin()) {
        return false;
    }
    buffer_begin_ = buffer_current_ = buffer_end_ = 0;
    return true;
}

bool Buffer::to_end() {
    if (!inner_ || !flush() || !inner_->to_end()) {
        return false;
    }
    buffer_begin_ = buffer_current_ = buffer_end_ = inner_->position();
    raise_known(buffer_current_);
    return true;
}

}  // namespace kel
