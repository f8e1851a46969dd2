/*
 * Counts the requested size of blocks it hands out and returns null for a request that would pass
 * the cap.
 */
#include "kel/src/core/tiff/testing/kel_tiff_cappedmemorymanager.h"

namespace kel::testing {

void* CappedMemoryManager::held(void* p, unsigned long size) {
    if (p != nullptr) {
        sizes_[p] = size;
        bytes_ += size;
    }
    return p;
}

void* CappedMemoryManager::allocate(unsigned long size) {
    // Subtracting cannot wrap, as bytes_ stays within kCap, whereas adding a huge size to bytes_
    // could.
    if (size > kCap - bytes_) {
        return nullptr;
    }
    return held(KEL_MallocMemoryManager::allocate(size), size);
}

void* CappedMemoryManager::callocate(unsigned long size) {
    if (size > kCap - bytes_) {
        return nullptr;
    }
    return held(KEL_MallocMemoryManager::callocate(size), size);
}

void CappedMemoryManager::deallocate(void* p) {
    const auto it = sizes_.find(p);
    // Unrecorded pointers leave the count alone.
    if (it != sizes_.end()) {
        bytes_ -= it->second;
        sizes_.erase(it);
    }
    KEL_MallocMemoryManager::deallocate(p);
}

}  // namespace kel::testing
