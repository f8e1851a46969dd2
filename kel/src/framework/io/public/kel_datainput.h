#pragma once

#include "kel/src/framework/io/public/kel_endian.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_inputstreamdecorator.h"
#include "kel/src/framework/io/public/kel_movableinputstreamdecorator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

// Reads n-byte values in a file's byte order and brings them into host order. Every other
// operation goes to the wrapped stream unchanged.
template <class T>
class KEL_DataInput : public KEL_Decorator<KEL_Pointer<T>> {
    using Base = KEL_Decorator<KEL_Pointer<T>>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_DataInput* create(KEL_Manager& manager, KEL_Pointer<T> inner) {
        return KEL_ObjectCreator<KEL_DataInput>::create(manager, inner);
    }
    static KEL_DataInput* create(KEL_Manager& manager, KEL_Pointer<T> inner, KEL_Endian order) {
        return KEL_ObjectCreator<KEL_DataInput>::create(manager, inner, order);
    }

    virtual bool initiate(KEL_Pointer<T> inner, KEL_Endian order) {
        if (!Base::initiate(inner)) {
            return false;
        }
        conversion_.endian(order);
        return true;
    }

    // True when all n bytes came; a short read leaves them unconverted.
    bool read_binary(void* value, long n) {
        if (this->read(static_cast<unsigned char*>(value), n) != n) {
            return false;
        }
        conversion_(value, n);
        return true;
    }

    int endian() const { return conversion_.endian(); }
    int endian(KEL_Endian order) { return conversion_.endian(order); }

private:
    KEL_EndianConversion conversion_;
};

}  // namespace kel
