#pragma once

#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/utility/public/kel_lockable.h"
#include "kel/src/framework/utility/public/kel_mutex.h"

namespace kel {

// Makes one input storage safe to share between threads: each access runs under a recursive
// mutex, and readers with their own position lock it across move, read and move back.
class KEL_MutexInputStorage : public KEL_Decorator<KEL_Pointer<KEL_InputStorage>>,
                              public KEL_Lockable {
    using Base = KEL_Decorator<KEL_Pointer<KEL_InputStorage>>;

public:
    using Base::Base;

    static KEL_MutexInputStorage* create(KEL_Manager& manager,
                                         KEL_Pointer<KEL_InputStorage> inner) {
        return KEL_ObjectCreator<KEL_MutexInputStorage>::create(manager, inner);
    }

    bool terminate() override { return true; }
    bool closed() const override { return false; }
    int get() override {
        Guard g(mutex_);
        return inner_->get();
    }
    long read(unsigned char* buffer, long n) override {
        Guard g(mutex_);
        return inner_->read(buffer, n);
    }
    long long position() const override {
        Guard g(mutex_);
        return inner_->position();
    }
    long long move(long long delta) override {
        Guard g(mutex_);
        return inner_->move(delta);
    }
    bool move_from_begin(long long offset) override {
        Guard g(mutex_);
        return inner_->move_from_begin(offset);
    }
    bool move_from_end(long long offset) override {
        Guard g(mutex_);
        return inner_->move_from_end(offset);
    }
    long long size() const override {
        Guard g(mutex_);
        return inner_->size();
    }
    bool to_begin() override {
        Guard g(mutex_);
        return inner_->to_begin();
    }
    bool to_end() override {
        Guard g(mutex_);
        return inner_->to_end();
    }
    // skip and is_eos touch the shared position too, so they are locked like the rest.
    long skip(long n) override {
        Guard g(mutex_);
        return inner_->skip(n);
    }
    bool is_eos() const override {
        Guard g(mutex_);
        return inner_->is_eos();
    }

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    bool try_lock() override { return mutex_.try_lock(); }

private:
    struct Guard {
        explicit Guard(KEL_Mutex& m) : mutex(m) { mutex.lock(); }
        ~Guard() { mutex.unlock(); }
        KEL_Mutex& mutex;
    };

    mutable KEL_Mutex mutex_;
};

}  // namespace kel
