#pragma once

#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

// Owns a buffer allocated from the manager and gives it back at termination.
template <class T>
class KEL_WrappedPointer : public KEL_Object {
public:
    using KEL_Object::KEL_Object;

    bool initiate(T* pointer) {
        pointer_ = pointer;
        return true;
    }
    bool terminate() override {
        if (pointer_ != nullptr) manager().deallocate(pointer_);
        pointer_ = nullptr;
        return true;
    }
    T* get() const { return pointer_; }

private:
    T* pointer_ = nullptr;
};

}  // namespace kel
