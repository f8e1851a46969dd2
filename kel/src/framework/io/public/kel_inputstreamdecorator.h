/*
 * Pass-through layer over a forward-only byte stream, from which filters can derive and override
 * just the calls they change. create() makes the object and runs initiate(), which sets inner_;
 * get(), read() and skip() dereference it unchecked, so they are valid until terminate() clears
 * it.
 */
#pragma once

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_decorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// Forwards every operation to the inner stream; terminate() only forgets it.
template <>
class KEL_Decorator<KEL_Pointer<KEL_InputStream>> : public KEL_InputStream {
public:
    using KEL_InputStream::KEL_InputStream;

    static KEL_Decorator* create(KEL_Manager& manager, KEL_Pointer<KEL_InputStream> inner) {
        return KEL_ObjectCreator<KEL_Decorator>::create(manager, inner);
    }

    bool terminate() override {
        // Drops the pointer without closing the inner stream; closed() is true afterwards.
        inner_.reset();
        return true;
    }
    bool closed() const override { return !inner_; }
    int get() override { return inner_->get(); }
    long read(unsigned char* buffer, long n) override { return inner_->read(buffer, n); }
    long skip(long n) override { return inner_->skip(n); }

    virtual bool initiate(KEL_Pointer<KEL_InputStream> inner) {
        if (!inner) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_InputStreamDecorator::initiate()",
                             __FILE__, __LINE__);
            return false;
        }
        inner_ = inner;
        // When this fails, create() destroys the new object and returns null.
        return depend_on(inner.get());
    }

protected:
    KEL_Pointer<KEL_InputStream> inner_;
};

}  // namespace kel
