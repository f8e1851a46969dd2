#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

#include <cstdlib>

namespace kvdlib::testing {

void* HeapAllocator::alloc(unsigned long size) {
    ++allocations_;
    armed_ = armed_ || size >= armedBy_;
    if (armed_ && size > largest_) {
        return nullptr;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        ++live_;
    }
    return p;
}

void HeapAllocator::free(void* p) {
    if (p != nullptr) {
        --live_;
        std::free(p);
    }
}

}  // namespace kvdlib::testing
