/*
 * Pass-through layer over an input stream that also has a position and can move, which is what
 * lets it offer unget(). No position is cached here: position() and move() go to the inner stream,
 * so moves made directly on that stream show through. initiate() must succeed before any forwarded
 * call.
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_decorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Forwards every operation to the inner movable stream; terminate() only forgets it.
template <>
class KEL_Decorator<KEL_Pointer<KEL_MovableInputStream>> : public KEL_MovableInputStream {
public:
    using KEL_MovableInputStream::KEL_MovableInputStream;

    static KEL_Decorator* create(KEL_Manager& manager, KEL_Pointer<KEL_MovableInputStream> inner) {
        return KEL_ObjectCreator<KEL_Decorator>::create(manager, inner);
    }

    bool terminate() override {
        inner_.reset();
        return true;
    }
    bool closed() const override { return !inner_; }
    int get() override { return inner_->get(); }
    long read(unsigned char* buffer, long n) override { return inner_->read(buffer, n); }
    long skip(long n) override { return inner_->skip(n); }
    long long position() const override { return inner_->position(); }
    long long move(long long delta) override { return inner_->move(delta); }

    // Goes through the virtual move(), so a derived class that overrides move() changes this too.
    // Any result other than -1, such as 0 when nothing moved, counts as failure.
    virtual bool unget() { return move(-1) == -1; }
    virtual bool initiate(KEL_Pointer<KEL_MovableInputStream> inner) {
        if (!inner) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MovableInputStreamDecorator::initiate()",
                             __FILE__, __LINE__);
            return false;
        }
        // Set before the dependency is made; if that fails under create(), terminate() clears it
        // again.
        inner_ = inner;
        return depend_on(inner.get());
    }

protected:
    KEL_Pointer<KEL_MovableInputStream> inner_;
};

}  // namespace kel
