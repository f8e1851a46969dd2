/*
 * Takes memory through a user's allocator and turns an exception from its alloc or calloc into
 * null, so that callers have a single failure to check for.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_allocator.h"

#include <cstring>
#include <new>

void* QVTIFF_Allocator::calloc(unsigned long size) {
    void* block = alloc(size);
    // A failed alloc must skip the clearing, which would write through null.
    if (block != nullptr) clear(block, size);
    return block;
}

void QVTIFF_Allocator::clear(void* block, unsigned long size) const {
    if (size != 0) std::memset(block, 0, size);
}

void* QVTIFF_DefaultAllocator::alloc(unsigned long size) {
    return new (std::nothrow) unsigned char[size];
}

void QVTIFF_DefaultAllocator::free(void* block) { delete[] static_cast<unsigned char*>(block); }

void* QVTIFF_Alloc(QVTIFF_Allocator* allocator, unsigned long size) {
    try {
        return allocator->alloc(size);
    } catch (...) {
        return nullptr;
    }
}

void* QVTIFF_Calloc(QVTIFF_Allocator* allocator, unsigned long size) {
    try {
        return allocator->calloc(size);
    } catch (...) {
        return nullptr;
    }
}

void QVTIFF_Free(QVTIFF_Allocator* allocator, void* block) {
    // A user's free() is not called with null; the allocator itself must not be null.
    if (block != nullptr) allocator->free(block);
}
