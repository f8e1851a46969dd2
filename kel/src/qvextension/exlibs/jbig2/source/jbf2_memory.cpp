#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

using SizeCounts = std::unordered_map<std::size_t, std::size_t>;

// Records are found by address and the peak is kept as blocks per size (what the report
// prints), so neither a record nor a peak copy costs time in the number of live blocks.
// Page jobs decode on several threads, hence the lock.
struct Accounting {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::size_t> records;
    SizeCounts sizes;
    SizeCounts peak_sizes;
    std::size_t allocated = 0;
    std::size_t peak = 0;
};

Accounting& accounting() {
    static Accounting* state = new Accounting;  // outlives every static destructor
    return *state;
}

void forget_size(SizeCounts& sizes, std::size_t size) {
    const auto found = sizes.find(size);
    if (found != sizes.end() && --found->second == 0) {
        sizes.erase(found);
    }
}

void record_block(void* block, std::size_t size) noexcept {
    Accounting& state = accounting();
    const std::lock_guard guard(state.lock);
    try {
        state.records.emplace(reinterpret_cast<std::uintptr_t>(block), size);
        ++state.sizes[size];
    } catch (const std::bad_alloc&) {
        // The table cannot grow: accounting starts again with an empty one.
        state.records.clear();
        state.sizes.clear();
        state.allocated = 0;
        return;
    }
    state.allocated += size;
    if (state.allocated > state.peak) {
        state.peak = state.allocated;
        try {
            state.peak_sizes = state.sizes;
        } catch (const std::bad_alloc&) {
            state.peak_sizes.clear();
        }
    }
}

// The block's size, 0 when it was not recorded.
std::size_t drop_record(void* block) noexcept {
    Accounting& state = accounting();
    const std::lock_guard guard(state.lock);
    const auto found = state.records.find(reinterpret_cast<std::uintptr_t>(block));
    if (found == state.records.end()) {
        return 0;
    }
    const std::size_t size = found->second;
    state.allocated -= size;
    forget_size(state.sizes, size);
    state.records.erase(found);
    return size;
}

struct ReportRow {
    std::size_t total;
    std::size_t size;
    std::size_t count;
};

std::vector<ReportRow> peak_rows(const SizeCounts& sizes) {
    std::vector<ReportRow> rows;
    rows.reserve(sizes.size());
    for (const auto& [size, count] : sizes) {
        rows.push_back({size * count, size, count});
    }
    std::sort(rows.begin(), rows.end(), [](const ReportRow& a, const ReportRow& b) {
        return a.total != b.total ? a.total > b.total : a.size > b.size;
    });
    return rows;
}

}  // namespace

void* jbf2_malloc(JBF2Error* owner, std::size_t size) noexcept {
    if (size == 0) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return nullptr;
    }
    record_block(block, size);
    return block;
}

// calloc: fresh pages of a large block come zeroed without being touched.
void* jbf2_malloc0(JBF2Error* owner, std::size_t size) noexcept {
    if (size == 0) {
        return nullptr;
    }
    void* block = std::calloc(1, size);
    if (block == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return nullptr;
    }
    record_block(block, size);
    return block;
}

void* jbf2_realloc(JBF2Error* owner, void* block, std::size_t size) noexcept {
    if (size == 0) {
        jbf2_free(block);
        return nullptr;
    }
    // The record goes first: after a successful resize the old address must not be used.
    const std::size_t old_size = block == nullptr ? 0 : drop_record(block);
    void* resized = std::realloc(block, size);
    if (resized == nullptr) {
        if (old_size != 0) {
            record_block(block, old_size);  // the old block stays
        }
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return nullptr;
    }
    record_block(resized, size);
    return resized;
}

void* jbf2_realloc0(JBF2Error* owner, void* block, std::size_t old_size,
                    std::size_t size) noexcept {
    if (block == nullptr) {
        return jbf2_malloc0(owner, size);
    }
    auto* resized = static_cast<unsigned char*>(jbf2_realloc(owner, block, size));
    if (resized != nullptr && size > old_size) {
        std::memset(resized + old_size, 0, size - old_size);
    }
    return resized;
}

void jbf2_free(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    drop_record(block);
    std::free(block);
}

void jbf2_memory_dump_peak_usage() noexcept {
    Accounting& state = accounting();
    const std::lock_guard guard(state.lock);
    std::vector<ReportRow> rows;
    try {
        rows = peak_rows(state.peak_sizes);
    } catch (const std::bad_alloc&) {
        rows.clear();
    }
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Peak memory count: %lu (bytes)\n\n",
                 static_cast<unsigned long>(state.peak));
    std::fprintf(stderr, "Leak memory count: %lu (bytes)\n\n",
                 static_cast<unsigned long>(state.allocated));
    std::fprintf(stderr, "     total      size     count\n");
    std::fprintf(stderr, "------------------------------\n");
    for (const ReportRow& row : rows) {
        std::fprintf(stderr, "%10lu%10lu%10lu\n", static_cast<unsigned long>(row.total),
                     static_cast<unsigned long>(row.size), static_cast<unsigned long>(row.count));
    }
}
