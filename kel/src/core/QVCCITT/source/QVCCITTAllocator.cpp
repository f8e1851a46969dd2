/*
 * Serves allocation requests for the codecs, with a null allocator standing for one shared default
 * object. The free functions turn an exception from an allocator into a null result, so callers
 * test pointers and need no handlers.
 */
#include "kel/src/core/QVCCITT/public/QVCCITTAllocator.h"

#include <cstring>

void* QVCCITTAllocator::calloc(std::size_t size) {
    void* memory = alloc(size);
    if (memory != nullptr) {
        clear(memory, size);
    }
    return memory;
}

void QVCCITTAllocator::clear(void* pointer, std::size_t size) {
    if (size != 0) {
        std::memset(pointer, 0, size);
    }
}

// Built on the first call and shared afterwards. The function keeps ownership, so callers must not
// delete the result.
QVCCITTAllocator* QVCCITTAllocator::default_allocator() {
    static QVCCITTDefaultAllocator allocator;
    return &allocator;
}

void* QVCCITTDefaultAllocator::alloc(std::size_t size) { return new unsigned char[size]; }

// The cast back to unsigned char matches the new[] in alloc(), as delete[] on a void pointer is
// not valid.
void QVCCITTDefaultAllocator::free(void* pointer) { delete[] static_cast<unsigned char*>(pointer); }

namespace {

QVCCITTAllocator* or_default(QVCCITTAllocator* allocator) {
    return allocator != nullptr ? allocator : QVCCITTAllocator::default_allocator();
}

}  // namespace

void* QVCCITTAlloc(QVCCITTAllocator* allocator, std::size_t size) {
    try {
        return or_default(allocator)->alloc(size);
    } catch (...) {
        return nullptr;
    }
}

void* QVCCITTCalloc(QVCCITTAllocator* allocator, std::size_t size) {
    try {
        return or_default(allocator)->calloc(size);
    } catch (...) {
        return nullptr;
    }
}

void QVCCITTFree(QVCCITTAllocator* allocator, void* pointer) {
    if (pointer != nullptr) {
        or_default(allocator)->free(pointer);
    }
}
