/*
 * Pass-through layer over an output storage, for derived classes that change some of the calls on
 * the way to it. Bytes, moves and size requests go straight to the inner storage, which holds the
 * position, and nothing is buffered here. Forwarding needs a successful initiate() and ends with
 * terminate().
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_decorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Forwards every operation to the inner output storage; terminate() only forgets it.
template <>
class KEL_Decorator<KEL_Pointer<KEL_OutputStorage>> : public KEL_OutputStorage {
public:
    using KEL_OutputStorage::KEL_OutputStorage;

    static KEL_Decorator* create(KEL_Manager& manager, KEL_Pointer<KEL_OutputStorage> inner) {
        return KEL_ObjectCreator<KEL_Decorator>::create(manager, inner);
    }

    bool terminate() override {
        // The inner storage is not closed or flushed here; that stays with whoever owns it.
        inner_.reset();
        return true;
    }
    bool closed() const override { return !inner_; }
    int put(unsigned char byte) override { return inner_->put(byte); }
    long write(const unsigned char* buffer, long n) override { return inner_->write(buffer, n); }
    long skip(long n) override { return inner_->skip(n); }
    // The reader is made by the inner storage, so it sees the bytes as stored there, after
    // whatever a derived class did to them in put() or write().
    KEL_InputStorage* create_input() override { return inner_->create_input(); }
    long long move(long long delta) override { return inner_->move(delta); }
    bool move_from_begin(long long offset) override { return inner_->move_from_begin(offset); }
    bool move_from_end(long long offset) override { return inner_->move_from_end(offset); }
    long long position() const override { return inner_->position(); }
    long long size() override { return inner_->size(); }
    bool to_begin() override { return inner_->to_begin(); }
    bool to_end() override { return inner_->to_end(); }

    // The inner storage must be open.
    virtual bool initiate(KEL_Pointer<KEL_OutputStorage> inner) {
        // The null test must come first, as closed() is called through the pointer. The check is
        // made just once: a later close of the inner storage does not show in closed() here.
        if (!inner || inner->closed()) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_OutputStorageDecorator::initiate()",
                             __FILE__, __LINE__);
            return false;
        }
        inner_ = inner;
        return depend_on(inner.get());
    }

protected:
    KEL_Pointer<KEL_OutputStorage> inner_;
};

}  // namespace kel
