// Process-wide start and end, context creation and the context's allocator.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Built at compile time so that no thread ever builds or frees it.
constexpr std::array<std::int32_t, 2048> make_range_table() {
    std::array<std::int32_t, 2048> table{};
    // Index 512 + v holds v clamped to 0..255 for v from -512 to 767: entry 700 is 188, entry 900
    // is 255. From 1280 on the entries are 0 again.
    for (int i = 512; i < 768; ++i) table[i] = i - 512;
    for (int i = 768; i < 1280; ++i) table[i] = 255;
    return table;
}

constexpr std::array<std::int32_t, 2048> kRangeTable = make_range_table();

std::atomic<std::uint64_t> use_count{0};

}  // namespace

const std::int32_t* const range_lut_ptr = kRangeTable.data();

bool checked_size(std::uint64_t a, std::uint64_t b, std::uint64_t* product) {
    // Dividing the limit tests the product without computing it, so it cannot wrap; on this path
    // *product is left unwritten.
    if (a != 0 && b > kDecodeMemoryLimit / a) return false;
    *product = a * b;
    return *product <= kDecodeMemoryLimit;
}

// Unlike qvjpeg_calloc, which refuses only a product that overflows 64 bits, this also refuses a
// request above kDecodeMemoryLimit.
void* allocate_zeroed(qvjpeg_info* info, std::uint64_t count, std::uint64_t size) {
    std::uint64_t bytes = 0;
    if (!checked_size(count, size, &bytes)) return nullptr;
    return qvjpeg_calloc(info, 1, bytes);
}

}  // namespace qvjpeg

int qvjpeg_init(const qvjpeg_allocator*, void*) {
    qvjpeg::use_count.fetch_add(1);
    return qvjpeg::kOk;
}

int qvjpeg_end(const qvjpeg_allocator*, void*) {
    std::uint64_t count = qvjpeg::use_count.load();
    // A failed exchange reloads count, so the loop retries with the current value and stops at 0;
    // surplus calls cannot wrap the counter.
    while (count != 0 && !qvjpeg::use_count.compare_exchange_weak(count, count - 1)) {
    }
    return count == 0 ? 0 : static_cast<int>(count - 1);
}

void* qvjpeg_malloc_internal(void*, std::uint64_t size) { return std::malloc(size); }

void qvjpeg_free_internal(void*, void* p) { std::free(p); }

qvjpeg_info* qvjpeg_create_info(const qvjpeg_allocator* allocator, void* user) {
    // The two functions are taken as a pair or not at all, so memory is not released by a function
    // that does not match its allocator.
    const qvjpeg_allocator pair =
        allocator && allocator->alloc && allocator->free
            ? *allocator
            : qvjpeg_allocator{qvjpeg_malloc_internal, qvjpeg_free_internal};
    auto* info = static_cast<qvjpeg_info*>(pair.alloc(user, sizeof(qvjpeg_info)));
    if (!info) return nullptr;
    std::memset(info, 0, sizeof(qvjpeg_info));
    info->alloc = pair.alloc;
    info->free = pair.free;
    info->user = user;
    // Zero would name the first component; a negative index stands for all components together.
    info->component_index = -1;
    return info;
}

void* qvjpeg_malloc(qvjpeg_info* info, std::uint64_t n) { return info->alloc(info->user, n); }

void* qvjpeg_calloc(qvjpeg_info* info, std::uint64_t count, std::uint64_t size) {
    std::uint64_t bytes = 0;
    if (size != 0 && count > UINT64_MAX / size) return nullptr;
    bytes = count * size;
    void* p = info->alloc(info->user, bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void qvjpeg_free(qvjpeg_info* info, void* p) {
    // A null pointer is dropped here, so a caller's free function is not handed one.
    if (p) info->free(info->user, p);
}
