/*
 * Base layer for putting one input storage in front of another: a derived class overrides the
 * calls it changes and inherits plain forwarding for the rest. Forwarded calls use inner_
 * unchecked, so they need a successful initiate() first and must stop at terminate(). The position
 * lives in the inner storage and is shared with its other users.
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_decorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Forwards every operation to the inner storage; terminate() only forgets it.
template <>
class KEL_Decorator<KEL_Pointer<KEL_InputStorage>> : public KEL_InputStorage {
public:
    using KEL_InputStorage::KEL_InputStorage;

    static KEL_Decorator* create(KEL_Manager& manager, KEL_Pointer<KEL_InputStorage> inner) {
        return KEL_ObjectCreator<KEL_Decorator>::create(manager, inner);
    }

    bool terminate() override {
        inner_.reset();
        return true;
    }
    // Tells whether an inner storage is held, not whether that storage is itself closed.
    bool closed() const override { return !inner_; }
    int get() override { return inner_->get(); }
    long read(unsigned char* buffer, long n) override { return inner_->read(buffer, n); }
    long skip(long n) override { return inner_->skip(n); }
    long long position() const override { return inner_->position(); }
    long long move(long long delta) override { return inner_->move(delta); }
    bool is_eos() const override { return inner_->is_eos(); }
    bool move_from_begin(long long offset) override { return inner_->move_from_begin(offset); }
    bool move_from_end(long long offset) override { return inner_->move_from_end(offset); }
    long long size() const override { return inner_->size(); }
    bool to_begin() override { return inner_->to_begin(); }
    bool to_end() override { return inner_->to_end(); }

    // True when the move went back one byte: from 5 to 4 gives -1, while a storage that stops at
    // its start gives 0 there, hence false.
    virtual bool unget() { return move(-1) == -1; }
    virtual bool initiate(KEL_Pointer<KEL_InputStorage> inner) {
        if (!inner) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_InputStorageDecorator::initiate()",
                             __FILE__, __LINE__);
            return false;
        }
        inner_ = inner;
        // inner_ owns nothing, so this dependency is what keeps the inner storage alive.
        return depend_on(inner.get());
    }

protected:
    KEL_Pointer<KEL_InputStorage> inner_;
};

}  // namespace kel
