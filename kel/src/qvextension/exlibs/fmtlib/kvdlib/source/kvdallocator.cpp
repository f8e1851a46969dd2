/*
 * Adds zeroed allocation on top of alloc, and free functions that forward to a given allocator.
 * clear skips null, so calloc passes a failed alloc on to its caller as null.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

#include <cstring>

namespace kvdlib {

void* KvdAllocator::calloc(unsigned long size) {
    void* p = alloc(size);
    clear(p, size);
    return p;
}

void KvdAllocator::clear(void* p, unsigned long size) const {
    if (p != nullptr && size != 0) {
        std::memset(p, 0, size);
    }
}

void* kvdlib_alloc(KvdAllocator& allocator, unsigned long size) { return allocator.alloc(size); }

void* kvdlib_calloc(KvdAllocator& allocator, unsigned long size) { return allocator.calloc(size); }

void kvdlib_free(KvdAllocator& allocator, void* p) { allocator.free(p); }

}  // namespace kvdlib
