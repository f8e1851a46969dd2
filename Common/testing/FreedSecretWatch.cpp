/*
 * Replaces the global allocation functions so that blocks passed to delete can be searched for a
 * secret before they are freed. The constructor puts the secret and its thread into file-level
 * globals and then switches the watch on; release() reads them, and unwipedFrees() reports the
 * count. The globals hold one secret, so a second watch would overwrite the first.
 */
#include "Common/testing/FreedSecretWatch.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

// Only the first 256 bytes of a longer secret are looked for. The fixed array keeps the secret
// without a heap block of its own.
constexpr std::size_t kMaxSecret = 256;

std::atomic<bool> gWatching{false};
std::thread::id gWatcher;
char gSecret[kMaxSecret];
std::size_t gSecretSize = 0;
std::atomic<int> gUnwiped{0};

void* allocate(std::size_t size) {
    // malloc(0) may return null, which would be taken for exhausted memory here.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // The acquire load pairs with the release store in the constructor: a thread that sees true
    // also sees the finished secret and thread id. The search covers the usable size, which can
    // exceed the size asked for.
    if (gWatching.load(std::memory_order_acquire) && std::this_thread::get_id() == gWatcher &&
        ::memmem(p, ::malloc_usable_size(p), gSecret, gSecretSize) != nullptr) {
        ++gUnwiped;
    }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace mfp::testing {

FreedSecretWatch::FreedSecretWatch(std::string_view secret) {
    gSecretSize = secret.size() < kMaxSecret ? secret.size() : kMaxSecret;
    std::memcpy(gSecret, secret.data(), gSecretSize);
    gWatcher = std::this_thread::get_id();
    gUnwiped = 0;
    // Stored last, after the data it guards. An empty secret keeps the watch off, because memmem()
    // finds an empty needle in every block.
    gWatching.store(gSecretSize > 0, std::memory_order_release);
}

FreedSecretWatch::~FreedSecretWatch() { gWatching.store(false, std::memory_order_release); }

int FreedSecretWatch::unwipedFrees() const { return gUnwiped.load(); }

}  // namespace mfp::testing
