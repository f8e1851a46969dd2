#pragma once

#include <new>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib {

// An object of the library in memory of the writer's allocator; null when none is left.
template <typename T, typename... Args>
T* makeObject(KvdAllocator& allocator, Args&&... args) {
    void* block = kvdlib_alloc(allocator, sizeof(T));
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void destroyObject(KvdAllocator& allocator, T*& p) {
    if (p != nullptr) {
        p->~T();
        kvdlib_free(allocator, p);
        p = nullptr;
    }
}

}  // namespace kvdlib
