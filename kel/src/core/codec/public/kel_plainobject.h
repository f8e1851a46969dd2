#pragma once

#include <new>
#include <utility>

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// A codec library object (a plain class, no manager of its own) in the job's memory.
template <class T, class... Args>
T* kel_construct_plain(KEL_Manager& manager, Args&&... args) {
    void* memory = manager.allocate(sizeof(T));
    return memory == nullptr ? nullptr : ::new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void kel_destroy_plain(KEL_Manager& manager, T* object) {
    if (object != nullptr) {
        object->~T();
        manager.deallocate(object);
    }
}

}  // namespace kel
