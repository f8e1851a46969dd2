/*
 * Collects encoder output in a byte vector and counts allocations, and can make either fail at a
 * chosen point. Both sets of callbacks work on one Harness, so a test can set limits before a run
 * and read the bytes and counts afterwards.
 */
#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qvjpeg_testing {
namespace {

// The context passes one user pointer to callbacks and allocator: a Harness, whose first
// member is the sink.
MemorySink* sink_of(void* user) { return &static_cast<Harness*>(user)->sink; }
CountingAllocator* allocator_of(void* user) { return &static_cast<Harness*>(user)->allocator; }

// Overwrites at the position and grows only past the end: with 10 bytes and position 4, storing 2
// replaces bytes 4 and 5 and moves to 6.
void store(MemorySink* s, const std::uint8_t* data, std::uint64_t n) {
    if (s->position + n > s->bytes.size()) s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, data, n);
    s->position += n;
}

int put(void* user, int byte) {
    MemorySink* s = sink_of(user);
    // A negative limit means no failure; 0 means the budget is used up.
    if (s->puts_before_failure == 0) return 0;
    if (s->puts_before_failure > 0) --s->puts_before_failure;
    const auto b = static_cast<std::uint8_t>(byte);
    store(s, &b, 1);
    return 1;
}

std::int64_t write(void* user, const void* data, std::uint64_t n) {
    MemorySink* s = sink_of(user);
    if (s->puts_before_failure >= 0) {
        // The limit counts bytes: with 3 left, a write of 10 stores and returns 3.
        n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(s->puts_before_failure));
        s->puts_before_failure -= static_cast<std::int64_t>(n);
    }
    store(s, static_cast<const std::uint8_t*>(data), n);
    return static_cast<std::int64_t>(n);
}

std::int64_t tell(void* user) { return static_cast<std::int64_t>(sink_of(user)->position); }

std::int64_t seek(void* user, std::int64_t position) {
    MemorySink* s = sink_of(user);
    // The end itself is allowed, for appending; going beyond would leave a gap.
    if (position < 0 || static_cast<std::uint64_t>(position) > s->bytes.size()) return -1;
    s->position = static_cast<std::uint64_t>(position);
    return 0;
}

void* alloc(void* user, std::uint64_t size) {
    CountingAllocator* a = allocator_of(user);
    ++a->calls;
    // Calls count from 1, the failed one included; 0 disables the failure.
    if (a->fail_at != 0 && a->calls == a->fail_at) return nullptr;
    // malloc(0) may return null, which would look like a failure.
    void* p = std::malloc(size ? size : 1);
    if (p) ++a->live;
    return p;
}

void release(void* user, void* p) {
    CountingAllocator* a = allocator_of(user);
    if (p) --a->live;
    std::free(p);
}

}  // namespace

qvjpeg_write_funcs MemorySink::funcs(bool seekable) {
    return {put, write, seekable ? tell : nullptr, seekable ? seek : nullptr, nullptr};
}

qvjpeg_allocator CountingAllocator::pair() { return {alloc, release}; }

}  // namespace qvjpeg_testing
