/*
 * Restricts reading to a part of an inner storage, in three layers. The first counts remain_ down
 * as bytes are read or skipped. The second adds begin_ and end_ and computes its position from
 * remain_, so the inherited read methods keep the position right without knowing about the window.
 * The third works out the length when none is given. The inner storage does the real moving, so
 * its position and remain_ must change together; moving it from elsewhere puts the window out of
 * step.
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

// Reads at most a number of bytes of the inner storage; positions and moves pass through.
template <class S = KEL_InputStorage>
class KEL_InputStreamBound : public KEL_Decorator<KEL_Pointer<S>> {
    using Base = KEL_Decorator<KEL_Pointer<S>>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_InputStreamBound* create(KEL_Manager& manager, KEL_Pointer<S> inner, long n) {
        return KEL_ObjectCreator<KEL_InputStreamBound>::create(manager, inner, n);
    }

    int get() override {
        // At the limit the inner storage is not asked at all, so it stays at the bound. A -1 from
        // the inner storage took no byte and leaves the count alone.
        if (remain_ <= 0) {
            return -1;
        }
        const int byte = this->inner_->get();
        if (byte != -1) {
            --remain_;
        }
        return byte;
    }
    long read(unsigned char* buffer, long n) override {
        // The request is cut first, and the count then drops by what arrived. With remain_ at 10,
        // a request for 25 asks for 10; if 4 come back, 6 remain.
        const long r = this->inner_->read(buffer, limit(n));
        if (r > 0) {
            remain_ -= r;
        }
        return r;
    }
    long skip(long n) override {
        const long r = this->inner_->skip(limit(n));
        if (r > 0) {
            remain_ -= r;
        }
        return r;
    }

    // Sets a new allowance from the current place without moving the storage. In the window
    // classes this also shifts position(), which is computed from remain_.
    virtual bool set_remain(long n) {
        remain_ = n;
        return true;
    }
    virtual bool initiate(KEL_Pointer<S> inner, long n) {
        if (!Base::initiate(inner)) {
            return false;
        }
        if (n < 0) {
            this->manager().status(KEL_ERROR_INVALID_PARAM, "KEL_InputStreamBound::initiate()",
                                   __FILE__, __LINE__);
            return false;
        }
        remain_ = n;
        return true;
    }

    long limit(long n) const {
        // The cast cannot lose digits: this branch is taken only when remain_ is not above n,
        // which is a long itself. A negative remain_ counts as nothing left.
        return n < remain_ ? n : static_cast<long>(remain_ < 0 ? 0 : remain_);
    }

protected:
    long long remain_ = 0;
};

// A window [begin, end) of the inner storage; positions are relative to begin.
template <class S = KEL_InputStorage>
class KEL_MovableInputStreamBound : public KEL_InputStreamBound<S> {
    using Base = KEL_InputStreamBound<S>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_MovableInputStreamBound* create(KEL_Manager& manager, KEL_Pointer<S> inner, long n) {
        return KEL_ObjectCreator<KEL_MovableInputStreamBound>::create(manager, inner, n);
    }
    static KEL_MovableInputStreamBound* create(KEL_Manager& manager, KEL_Pointer<S> inner,
                                               long long b, long long e) {
        return KEL_ObjectCreator<KEL_MovableInputStreamBound>::create(manager, inner, b, e);
    }

    // Computed, not stored: the window [100, 150) with 20 bytes left is at 50 - 20 = 30.
    long long position() const override { return end_ - begin_ - this->remain_; }
    long long size() const override { return end_ - begin_; }
    long long move(long long d) override {
        d = limit_offset(d);
        const long long moved = this->inner_->move(d);
        // The distance really moved is subtracted, not d, so remain_ stays in step when the inner
        // storage stops early.
        this->remain_ -= moved;
        return moved;
    }
    bool unget() override {
        // At the window's start d is 0 and the result false, so the byte before begin_ is never
        // reached.
        const long long d = position() > 0 ? -1 : 0;
        return move(d) == -1;
    }

    bool initiate(KEL_Pointer<S> inner, long n) override {
        if (!Base::initiate(inner, n)) {
            return false;
        }
        // The window starts where the inner storage stands. The base has already set remain_ to n,
        // so position() begins at 0.
        begin_ = this->inner_->position();
        end_ = begin_ + n;
        return true;
    }
    virtual bool initiate(KEL_Pointer<S> inner, long long b, long long e) {
        if (!Base::initiate(inner)) {
            return false;
        }
        // begin_ is taken to be the inner position, so the move has to arrive exactly. With the
        // inner storage at 30 and b = 100, d is 70, and a shorter move means that b cannot be
        // reached.
        const long long d = b - this->inner_->position();
        if (this->inner_->move(d) != d) {
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::initiate()",
                                   __FILE__, __LINE__);
            return false;
        }
        begin_ = b;
        end_ = e;
        this->remain_ = e - b;
        return true;
    }

    // The window becomes n bytes long from begin; the position is cut to n.
    virtual bool set_bound(long n) {
        const long long p = position();
        // The new end is tried by moving there before a field changes. From position 20, n = 50
        // moves 30 ahead and later 30 back, leaving remain_ at 30. With n = 5 it moves back 15 and
        // stays there, at the new end, with nothing remaining.
        const long long ahead = this->inner_->move(n - p);
        if (ahead != n - p) {
            // Takes back the partial move, so the old window still matches the inner position.
            this->inner_->move(-ahead);
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::set_bound()",
                                   __FILE__, __LINE__);
            return false;
        }
        if (p >= n) {
            end_ = begin_ + n;
            this->remain_ = 0;
            return true;
        }
        if (this->inner_->move(p - n) != p - n) {
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::set_bound()",
                                   __FILE__, __LINE__);
            return false;
        }
        end_ = begin_ + n;
        this->remain_ = n - p;
        return true;
    }

    // A new window [b, e) in inner positions; the position is kept where it still lies inside.
    virtual bool set_bound(long long b, long long e) {
        const long long p = this->inner_->position();
        if (this->inner_->move(b - p) != b - p) {
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::set_remain()",
                                   __FILE__, __LINE__);
            return false;
        }
        begin_ = b;
        const long long span = e - b;
        // Falling short here shows that the inner storage does not reach e, so end_ and remain_
        // are set only after this move has succeeded.
        const long long ahead = this->inner_->move(span);
        if (ahead != span || (span > 0 && this->inner_->move(-span) != -span)) {
            if (ahead != span) {
                this->inner_->move(-ahead);
            }
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::set_bound()",
                                   __FILE__, __LINE__);
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_MovableInputStreamBound::set_remain()",
                                   __FILE__, __LINE__);
            return false;
        }
        end_ = begin_ + span;
        this->remain_ = span > 0 ? span : 0;
        if (p <= b) {
            return true;
        }
        // The inner storage stands at b now, so the old position is restored as a distance from
        // there, cut to e. With p = 130 and the window [100, 120), back is 20, which is the end.
        // This needs the new remain_, since move() clamps by it.
        const long long back = (p < e ? p : e) - b;
        return move(back) == back;
    }

    // The storage moves, inside the window. The storage bound inherits them: their failure
    // texts are its own.
    bool is_eos() const override { return this->size() <= 0 || this->remain_ == 0; }
    bool to_begin() override {
        const long long p = position();
        // Going back by the window position lands on begin_; remain_ is refilled only once that
        // worked.
        if (this->inner_->move(-p) != -p) {
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_InputStorageBound::to_begin()",
                                   __FILE__, __LINE__);
            return false;
        }
        this->remain_ = size();
        return true;
    }
    bool move_from_begin(long long n) override {
        if (!to_begin()) {
            return false;
        }
        // to_begin() has set remain_ to the full size, so it is the upper limit here. In a 50-byte
        // window n = 80 goes to 50 and n = -5 to 0, and both return true.
        const long long d = n < 0 ? 0 : (n > this->remain_ ? this->remain_ : n);
        this->remain_ -= this->inner_->move(d);
        return true;
    }
    bool to_end() override {
        // remain_ is exactly the distance to the end, so anything left after the subtraction means
        // that the inner storage stopped early.
        this->remain_ -= this->inner_->move(this->remain_);
        if (this->remain_ != 0) {
            this->manager().status(KEL_ERROR_IO_ERROR, "KEL_InputStorageBound::to_end()", __FILE__,
                                   __LINE__);
            return false;
        }
        return true;
    }
    bool move_from_end(long long n) override {
        if (!to_end()) {
            return false;
        }
        // n is negative to go back into the window: -10 in a 50-byte window gives position 40.
        // move() clamps larger distances, and its result does not affect the return value.
        move(n);
        return true;
    }

    // d clamped to the window.
    long long limit_offset(long long d) const {
        // r bytes lie ahead and size() - r behind. In a 50-byte window with r = 20, the position
        // is 30: d = 35 becomes 20, and d = -40 becomes 20 - 50 = -30, which leads to the start.
        const long long r = this->remain_;
        if (d > r) {
            return r;
        }
        if (r - d > size()) {
            return r - size();
        }
        return d;
    }

protected:
    // Both bounds are inner positions, and end_ is exclusive. The rule the methods keep is that
    // the inner storage stands at end_ - remain_.
    long long begin_ = 0;
    long long end_ = 0;
};

// The window behaves as a complete storage.
template <class S = KEL_InputStorage>
class KEL_InputStorageBound : public KEL_MovableInputStreamBound<S> {
    using Base = KEL_MovableInputStreamBound<S>;

public:
    using Base::Base;
    using Base::initiate;

    // The rest of the inner storage from its position.
    static KEL_InputStorageBound* create(KEL_Manager& manager, KEL_Pointer<S> inner) {
        return KEL_ObjectCreator<KEL_InputStorageBound>::create(manager, inner);
    }
    static KEL_InputStorageBound* create(KEL_Manager& manager, KEL_Pointer<S> inner, long n) {
        return KEL_ObjectCreator<KEL_InputStorageBound>::create(manager, inner, n);
    }
    static KEL_InputStorageBound* create(KEL_Manager& manager, KEL_Pointer<S> inner, long long b,
                                         long long e) {
        return KEL_ObjectCreator<KEL_InputStorageBound>::create(manager, inner, b, e);
    }

    bool initiate(KEL_Pointer<S> inner) override {
        // Tested here because size() and position() are called on the pointer before the base
        // initiate() runs.
        if (!inner) {
            this->manager().status(KEL_ERROR_INVALID_PARAM, "KEL_InputStorageBound::initiate()",
                                   __FILE__, __LINE__);
            return false;
        }
        // The window covers what lies ahead: 200 bytes with the position at 50 give a window of
        // 150 bytes.
        return Base::initiate(inner, static_cast<long>(inner->size() - inner->position()));
    }
};

}  // namespace kel
