/*
 * Declares an allocator that lets tests provoke allocation failures and check memory use. The
 * limits are set at construction, alloc and free update the counters, and the accessors read them
 * at any point.
 */
#pragma once

#include <cstddef>
#include <limits>

#include "kel/src/core/QVTIFF/public/qvtiff_allocator.h"

namespace qvtiff_testing {

// Counts blocks and bytes; fails the N-th allocation or any that would pass a byte cap.
class TestAllocator : public QVTIFF_Allocator {
public:
    // The attempt counter is raised before it is compared, so the first request is number 1 and 0
    // matches none.
    static constexpr unsigned long kNever = 0;

    explicit TestAllocator(unsigned long fail_at = kNever,
                           std::size_t byte_cap = std::numeric_limits<std::size_t>::max())
        : fail_at_(fail_at), byte_cap_(byte_cap) {}
    ~TestAllocator() override = default;

    void* alloc(unsigned long size) override;
    void free(void* block) override;

    // Counts attempts, including refused ones, so a run without failures tells a test how many
    // failure points it can try.
    unsigned long allocations() const { return allocations_; }
    // Back at 0 once every block has been freed, which makes it a leak check.
    unsigned long live_blocks() const { return live_blocks_; }
    // The highest total of live bytes requested, headers not included; it does not fall when
    // blocks are freed.
    std::size_t peak_bytes() const { return peak_bytes_; }
    std::size_t largest_block() const { return largest_block_; }

private:
    unsigned long fail_at_;
    std::size_t byte_cap_;
    unsigned long allocations_ = 0;
    unsigned long live_blocks_ = 0;
    std::size_t live_bytes_ = 0;
    std::size_t peak_bytes_ = 0;
    std::size_t largest_block_ = 0;
};

}  // namespace qvtiff_testing
