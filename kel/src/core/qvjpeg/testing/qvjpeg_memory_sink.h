// Test doubles of the JPEG codec: an in-memory write target for caller callbacks, and an
// allocator pair that fails a chosen allocation and counts what is still held.
#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"

namespace qvjpeg_testing {

// The callbacks receive the sink as the context's user pointer.
struct MemorySink {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    // Bytes the sink still takes, put one by one or written in blocks, before it fails (a
    // block beyond it is written in part); negative = never fails.
    std::int64_t puts_before_failure = -1;

    static qvjpeg_write_funcs funcs(bool seekable = true);
};

struct CountingAllocator {
    // 1-based index of the allocation that fails; 0 = none fails.
    std::uint64_t fail_at = 0;
    std::uint64_t calls = 0;
    std::int64_t live = 0;

    static qvjpeg_allocator pair();
};

// User pointer handed to both the callbacks and the allocator.
struct Harness {
    MemorySink sink;
    CountingAllocator allocator;
};

}  // namespace qvjpeg_testing
