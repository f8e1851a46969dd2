/*
 * Each request first asks AllocationFault whether it must fail and only then goes to the C heap.
 * The count changes for non-null blocks alone, so a refused request or a deallocate() of null
 * leaves live_blocks_ as it was.
 */
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

#include <cstdlib>

#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel::testing {

void* FaultInjectingMemoryManager::allocate(unsigned long size) {
    if (AllocationFault::next_fails()) {
        return nullptr;
    }
    void* p = std::malloc(size);
    if (p != nullptr) {
        ++live_blocks_;
    }
    return p;
}

void* FaultInjectingMemoryManager::callocate(unsigned long size) {
    if (AllocationFault::next_fails()) {
        return nullptr;
    }
    void* p = std::calloc(1, size);
    if (p != nullptr) {
        ++live_blocks_;
    }
    return p;
}

void FaultInjectingMemoryManager::deallocate(void* p) {
    if (p != nullptr) {
        --live_blocks_;
        std::free(p);
    }
}

}  // namespace kel::testing
