/*
 * Puts a byte-order conversion in front of an output storage: write_binary() runs the value
 * through conversion_ and then hands it to write(), while bytes sent straight to the inherited
 * operations are not converted. The order is given at creation or changed through endian(), which
 * affects later writes only.
 */
#pragma once

#include "kel/src/framework/io/public/kel_endian.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/io/public/kel_outputstoragedecorator.h"

namespace kel {

template <class T>
class KEL_DataOutput;

// Writes n-byte values in a file's byte order. The value is converted where it lies, so after
// a big-endian write the caller's variable holds the bytes in file order.
template <>
class KEL_DataOutput<KEL_OutputStorage> : public KEL_Decorator<KEL_Pointer<KEL_OutputStorage>> {
    using Base = KEL_Decorator<KEL_Pointer<KEL_OutputStorage>>;

public:
    using Base::Base;
    using Base::initiate;

    static KEL_DataOutput* create(KEL_Manager& manager, KEL_Pointer<KEL_OutputStorage> inner) {
        return KEL_ObjectCreator<KEL_DataOutput>::create(manager, inner);
    }
    static KEL_DataOutput* create(KEL_Manager& manager, KEL_Pointer<KEL_OutputStorage> inner,
                                  KEL_Endian order) {
        return KEL_ObjectCreator<KEL_DataOutput>::create(manager, inner, order);
    }

    // The order is set only once the base has accepted the inner storage; a refusal leaves it as
    // it was.
    virtual bool initiate(KEL_Pointer<KEL_OutputStorage> inner, KEL_Endian order) {
        if (!Base::initiate(inner)) {
            return false;
        }
        conversion_.endian(order);
        return true;
    }

    bool write_binary(void* value, long n) {
        if (n == 0) {
            return true;
        }
        // This is not undone when the write fails, so passing the same variable again converts it
        // a second time.
        conversion_(value, n);
        // A short count fails too: 3 of 4 bytes reports the error, and those 3 are not taken back.
        if (write(static_cast<const unsigned char*>(value), n) != n) {
            manager().status(KEL_ERROR_IO_ERROR, "KEL_DataOutput::write_binary()", __FILE__,
                             __LINE__);
            return false;
        }
        return true;
    }

    int endian() const { return conversion_.endian(); }
    int endian(KEL_Endian order) { return conversion_.endian(order); }

private:
    KEL_EndianConversion conversion_;
};

}  // namespace kel
