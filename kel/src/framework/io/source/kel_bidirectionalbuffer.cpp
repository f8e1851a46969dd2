#include <cstring>

#include "kel/src/framework/io/public/kel_bufferedinput.h"

namespace kel {

bool KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>::initiate(
    KEL_Pointer<KEL_InputStorage> inner, long size) {
    if (!Base::initiate(inner, size)) {
        return false;
    }
    half_ = buffer_size_ / 2;
    return true;
}

bool KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>::flush() {
    const bool result = Base::flush();
    previous_begin_ = buffer_begin_;
    previous_end_ = buffer_end_;
    return result;
}

long KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>::set_buffer_size(long n) {
    const long size = Base::set_buffer_size(n);
    half_ = size / 2;
    // The memory now holds exactly [begin, end) from offset 0.
    previous_begin_ = buffer_begin_;
    previous_end_ = buffer_end_;
    return size;
}

long KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>::out_buffer_move(unsigned char* buf,
                                                                            long n) {
    if (!inner_) {
        return 0;
    }
    const long long origin = buffer_current_;
    empty_buffer();
    if (n > half_) {
        long r = buf != nullptr ? inner_->read(buf, n) : inner_->skip(n);
        if (r < 0) {
            r = 0;
        }
        buffer_current_ += r;
        buffer_begin_ = buffer_end_ = buffer_current_;
        return r;
    }

    // Step back so that up to half - n bytes before the position stay in memory.
    const long long w = buffer_current_ + inner_->move(n - half_);
    buffer_begin_ = buffer_current_ = buffer_end_ = w;

    const long long pb = previous_begin_;
    const long long pe = previous_end_;
    const long long size = buffer_size_;
    long long held = 0;
    if (pb < w && w < pe) {
        // The tail of the previous window is the head of the new one.
        const long long kept = pe - w;
        std::memmove(buffer_, buffer_ + (w - pb), static_cast<size_t>(kept));
        const long long skipped = inner_->skip(static_cast<long>(kept));
        held = skipped;
        if (skipped == kept && size > kept) {
            const long r = inner_->read(buffer_ + kept, static_cast<long>(size - kept));
            if (r > 0) {
                held += r;
            }
        }
    } else {
        const long long limit = pe < w + size ? pe : w + size;
        const long long reuse = limit - pb;
        if (w < pb && reuse > 0) {
            // The head of the previous window follows a gap [w, pb) that is read in front.
            const long long gap = pb - w;
            std::memmove(buffer_ + gap, buffer_, static_cast<size_t>(reuse));
            const long r = inner_->read(buffer_, static_cast<long>(gap));
            held = r > 0 ? r : 0;
            if (held == gap) {
                const long skipped = inner_->skip(static_cast<long>(reuse));
                held += skipped > 0 ? skipped : 0;
                // When the old window was short, the room behind it is read as well: a
                // window holding nothing beyond the position would read as the end.
                if (skipped == reuse && held < size) {
                    const long r = inner_->read(buffer_ + held, static_cast<long>(size - held));
                    held += r > 0 ? r : 0;
                }
            }
        } else {
            const long r = inner_->read(buffer_, static_cast<long>(size));
            held = r > 0 ? r : 0;
        }
    }
    buffer_end_ = w + held;
    previous_begin_ = buffer_begin_;
    previous_end_ = buffer_end_;

    const long long available = held - (origin - w);
    if (available <= 0) {
        buffer_current_ = buffer_end_;
        return 0;
    }
    const long c = static_cast<long>(available < n ? available : n);
    if (buf != nullptr) {
        std::memcpy(buf, buffer_ + (origin - w), static_cast<size_t>(c));
    }
    buffer_current_ = origin + c;
    return c;
}

}  // namespace kel
