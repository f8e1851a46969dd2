/*
 * Gives each of several readers its own place in one shared storage. Reads go through move_in()
 * and move_out() under a lock, while the reader's own moves change nothing but position_ and leave
 * the storage where it is. initiate() picks the lock and must run before the first read. The
 * storage variant adds moves from the begin and the end on the same position_.
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/utility/public/kel_lockable.h"

namespace kel {

// A reader with its own position over a storage that others read too. Each reading call
// takes the storage's lock (when it has one), moves the storage to this reader's position,
// reads and moves it back, so the shared position belongs to nobody.
template <class S = KEL_InputStorage>
class KEL_MoveInMoveOutMovableInputStream : public KEL_Decorator<KEL_Pointer<S>> {
    using Base = KEL_Decorator<KEL_Pointer<S>>;

public:
    using Base::Base;

    static KEL_MoveInMoveOutMovableInputStream* create(KEL_Manager& manager, KEL_Pointer<S> inner) {
        return KEL_ObjectCreator<KEL_MoveInMoveOutMovableInputStream>::create(manager, inner);
    }
    static KEL_MoveInMoveOutMovableInputStream* create(KEL_Manager& manager, KEL_Pointer<S> inner,
                                                       long long start) {
        return KEL_ObjectCreator<KEL_MoveInMoveOutMovableInputStream>::create(manager, inner,
                                                                              start);
    }

    int get() override {
        // The lock has to cover move_in(), the read and move_out() together. Another reader
        // stepping in between would start from a displaced position or displace this one.
        Hold hold(*lock_);
        if (!move_in()) {
            return -1;
        }
        const int byte = this->inner_->get();
        // At the end of the data position_ stays put, so a later call tries the same place again.
        if (byte != -1) {
            ++position_;
        }
        move_out();
        return byte;
    }
    long read(unsigned char* buffer, long n) override {
        if (n == 0) {
            return 0;
        }
        Hold hold(*lock_);
        if (!move_in()) {
            return 0;
        }
        const long r = this->inner_->read(buffer, n);
        // The position grows by what arrived, not by n: if 100 bytes are asked for and 30 are
        // left, it advances by 30.
        if (r > 0) {
            position_ += r;
        }
        move_out();
        return r;
    }
    long skip(long n) override { return static_cast<long>(move(n)); }
    long long move(long long d) override {
        const long long size = this->inner_->size();
        long long target;
        // The limits are compared by subtraction, so position_ + d is formed only when it is in
        // range and a huge d cannot overflow it. With size 100 and position_ 30, d = -50 gives
        // target 0 and returns -30, and d = 90 gives target 100 and returns 70.
        if (d < -position_) {
            target = 0;
        } else if (d > size - position_) {
            target = size;
        } else {
            target = position_ + d;
        }
        // Covers a negative size(), which the second branch would otherwise turn into a negative
        // position.
        if (target < 0) {
            target = 0;
        }
        const long long moved = target - position_;
        position_ = target;
        return moved;
    }
    long long position() const override { return position_; }
    // At position 0 the move is cut to 0, so the result is false.
    bool unget() override { return move(-1) == -1; }

    bool initiate(KEL_Pointer<S> inner) override {
        if (!Base::initiate(inner)) {
            return false;
        }
        // The lock must be chosen before it is taken. The shared position is then read under it,
        // because another reader may have the storage displaced at that moment.
        choose_lock();
        Hold hold(*lock_);
        position_ = this->inner_->position();
        return true;
    }
    virtual bool initiate(KEL_Pointer<S> inner, long long start) {
        if (!Base::initiate(inner)) {
            return false;
        }
        if (start < 0) {
            this->manager().status(KEL_ERROR_INVALID_PARAM,
                                   "KEL_MoveInMoveOutMovableInputStream::initiate()", __FILE__,
                                   __LINE__);
            return false;
        }
        choose_lock();
        // A start past the end is accepted here; the next move() brings the position back within
        // the size.
        position_ = start;
        return true;
    }

protected:
    // Unlocks in its destructor, so early returns release the lock too.
    struct Hold {
        explicit Hold(KEL_Lockable& l) : lock(l) { lock.lock(); }
        ~Hold() { lock.unlock(); }
        KEL_Lockable& lock;
    };

    void choose_lock() {
        // The cast looks at the actual object, so S itself need not derive from KEL_Lockable.
        // Without a lock there, the own one is used and Hold needs no null test.
        auto* lockable = dynamic_cast<KEL_Lockable*>(this->inner_.get());
        lock_ = lockable != nullptr ? lockable : &own_lock_;
    }
    bool move_in() {
        // saved_ carries the shared position to move_out(), so the two calls must be paired under
        // one Hold.
        saved_ = this->inner_->position();
        const long long d = position_ - saved_;
        return this->inner_->move(d) == d;
    }
    // The way back is measured from where the storage now stands, so short reads are undone
    // exactly. Saved at 10, moved to 40 and 5 bytes read, it stands at 45 and moves by -35.
    void move_out() { this->inner_->move(saved_ - this->inner_->position()); }

    long long position_ = 0;
    long long saved_ = 0;
    KEL_Lockable* lock_ = &own_lock_;
    KEL_DummyLock own_lock_;
};

// The same with the storage operations on the own position.
template <class S = KEL_InputStorage>
class KEL_MoveInMoveOutInputStorage : public KEL_MoveInMoveOutMovableInputStream<S> {
    using Base = KEL_MoveInMoveOutMovableInputStream<S>;

public:
    using Base::Base;

    static KEL_MoveInMoveOutInputStorage* create(KEL_Manager& manager, KEL_Pointer<S> inner) {
        return KEL_ObjectCreator<KEL_MoveInMoveOutInputStorage>::create(manager, inner);
    }
    static KEL_MoveInMoveOutInputStorage* create(KEL_Manager& manager, KEL_Pointer<S> inner,
                                                 long long start) {
        return KEL_ObjectCreator<KEL_MoveInMoveOutInputStorage>::create(manager, inner, start);
    }

    bool is_eos() const override { return this->position_ == this->inner_->size(); }
    bool to_begin() override {
        this->position_ = 0;
        return true;
    }
    bool to_end() override {
        this->position_ = this->inner_->size();
        return true;
    }
    bool move_from_begin(long long n) override {
        // move() takes no lock itself, so calling it with the lock held does not lock twice.
        typename Base::Hold hold(*this->lock_);
        to_begin();
        const long long size = this->inner_->size();
        // In a 100-byte storage n = 500 is cut to 100 and succeeds. A negative n is not cut here,
        // so move() stays at 0 and the result is false.
        const long long d = n < size ? n : size;
        return this->move(d) == d;
    }
    bool move_from_end(long long n) override {
        typename Base::Hold hold(*this->lock_);
        to_end();
        const long long size = this->inner_->size();
        // n counts back from the end: -30 in a 100-byte storage gives position 70, and -500 is cut
        // to -100 and gives 0. A positive n leaves the position at the end and returns false.
        const long long d = n > -size ? n : -size;
        return this->move(d) == d;
    }
};

}  // namespace kel
