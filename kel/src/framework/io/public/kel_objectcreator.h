#pragma once

#include <utility>

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// The creation rule of pipeline objects: allocate through the manager, construct, initiate;
// on failure the half-made object is destroyed (its terminate() runs) and null returned.
template <class T>
struct KEL_ObjectCreator {
    template <class... Args>
    static T* create(KEL_Manager& manager, Args&&... args) {
        T* object = kel_construct<T>(manager);
        if (object == nullptr) {
            return nullptr;
        }
        if (!object->initiate(std::forward<Args>(args)...)) {
            object->destroy();
            return nullptr;
        }
        object->created(true);
        return object;
    }
};

}  // namespace kel
