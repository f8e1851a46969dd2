/*
 * Serves heap memory through the manager's interface while tracking how much is out. allocate()
 * stores each block's size in a prefix ahead of the pointer it returns, so deallocate() can step
 * back, read it and lower the running total. The peak only ever rises.
 */
#pragma once

// Test only: memory that keeps the most bytes it had out at once.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::scale_test {

class PeakMemory : public KEL_MemoryManager {
public:
    void* allocate(unsigned long size) override {
        auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
        if (block == nullptr) {
            return nullptr;
        }
        std::memcpy(block, &size, sizeof size);
        // Counts requested bytes without the prefix: taking 100 and 50, freeing the 100 and taking
        // 30 leaves 80 held and a peak of 150.
        held_ += size;
        peak_ = std::max(peak_, held_);
        return block + kPrefix;
    }
    void* callocate(unsigned long size) override {
        void* p = allocate(size);
        if (p != nullptr) {
            std::memset(p, 0, size);
        }
        return p;
    }
    void deallocate(void* p) override {
        if (p == nullptr) {
            return;
        }
        unsigned char* block = static_cast<unsigned char*>(p) - kPrefix;
        unsigned long size = 0;
        std::memcpy(&size, block, sizeof size);
        held_ -= size;
        std::free(block);
    }

    unsigned long peak() const { return peak_; }

private:
    // Room for the size, and a multiple of 16 so that the returned pointer keeps malloc's usual
    // alignment.
    static constexpr unsigned long kPrefix = 16;
    unsigned long held_ = 0;
    unsigned long peak_ = 0;
};

}  // namespace kel::scale_test
