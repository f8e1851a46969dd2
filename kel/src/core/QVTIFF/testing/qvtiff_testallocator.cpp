/*
 * Implements an allocator for tests that keeps usage figures and can refuse requests on purpose.
 * Each block carries its size in a header in front of the pointer handed out, so free can lower
 * the live byte count without being told the size.
 */
#include "kel/src/core/QVTIFF/testing/qvtiff_testallocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvtiff_testing {

namespace {
// Each block is preceded by its size, kept at the alignment the library expects.
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* TestAllocator::alloc(unsigned long size) {
    ++allocations_;
    // Comparing with the room left avoids an overflowing sum: with a cap of 100 and 60 live bytes,
    // a request for 50 exceeds 40 and is refused. Refused requests count as allocations but change
    // no other figure.
    if (allocations_ == fail_at_ || size > byte_cap_ - std::min(byte_cap_, live_bytes_)) {
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (raw == nullptr) return nullptr;
    const std::size_t stored = size;
    std::memcpy(raw, &stored, sizeof stored);
    ++live_blocks_;
    live_bytes_ += size;
    peak_bytes_ = std::max(peak_bytes_, live_bytes_);
    largest_block_ = std::max<std::size_t>(largest_block_, size);
    // The header is a full maximum alignment long, so the caller's pointer is as well aligned as
    // malloc's.
    return raw + kHeader;
}

void TestAllocator::free(void* block) {
    if (block == nullptr) return;
    auto* raw = static_cast<unsigned char*>(block) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    --live_blocks_;
    live_bytes_ -= size;
    std::free(raw);
}

}  // namespace qvtiff_testing
