#pragma once

#include <cstddef>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib::testing {

// Test only: the C heap behind KvdAllocator, refusing blocks larger than a limit and counting
// what is out.
class HeapAllocator : public KvdAllocator {
public:
    explicit HeapAllocator(unsigned long largest = ~0UL) : largest_(largest) {}

    void* alloc(unsigned long size) override;
    void free(void* p) override;

    long live() const { return live_; }
    long allocations() const { return allocations_; }

private:
    unsigned long largest_;
    long live_ = 0;
    long allocations_ = 0;
};

}  // namespace kvdlib::testing
