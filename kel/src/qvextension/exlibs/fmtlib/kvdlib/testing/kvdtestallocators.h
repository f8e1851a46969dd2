#pragma once

#include <cstddef>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib::testing {

// Test only: the C heap behind KvdAllocator, counting what is out. Once a block of at least
// armedBy bytes has been asked for, it refuses every block larger than largest.
class HeapAllocator : public KvdAllocator {
public:
    explicit HeapAllocator(unsigned long largest = ~0UL, unsigned long armedBy = 0)
        : largest_(largest), armedBy_(armedBy) {}

    void* alloc(unsigned long size) override;
    void free(void* p) override;

    long live() const { return live_; }
    long allocations() const { return allocations_; }

private:
    unsigned long largest_;
    unsigned long armedBy_;
    bool armed_ = false;
    long live_ = 0;
    long allocations_ = 0;
};

}  // namespace kvdlib::testing
