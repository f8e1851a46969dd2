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

// The records of the live blocks by address: open addressing with linear probing in a table of
// a power of two slots, at most half of them taken. The slots come from the C allocator, so
// that a record costs no allocation of its own (a pattern dictionary makes 200,000 blocks).
class BlockRecords {
public:
    // False when the table cannot grow.
    bool insert(std::uintptr_t address, std::size_t size) {
        if (2 * (count + 1) > capacity && !grow()) {
            return false;
        }
        place(address, size);
        ++count;
        return true;
    }

    // The block's size, 0 when it was not recorded.
    std::size_t erase(std::uintptr_t address) {
        if (count == 0) {
            return 0;
        }
        std::size_t i = home(address);
        while (slots[i].address != address) {
            if (slots[i].address == 0) {
                return 0;
            }
            i = (i + 1) & (capacity - 1);
        }
        const std::size_t size = slots[i].size;
        close_gap(i);
        --count;
        return size;
    }

    void clear() {
        std::free(slots);
        slots = nullptr;
        capacity = 0;
        count = 0;
        shift = 64;
    }

private:
    struct Slot {
        std::uintptr_t address;  // 0: free
        std::size_t size;
    };

    // The top bits of the address mixed (the finaliser of SplitMix64): block addresses step by
    // their size class, which a plain multiplication would map to runs of neighbouring slots.
    std::size_t home(std::uintptr_t address) const {
        std::uint64_t x = address;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        x ^= x >> 31;
        return shift >= 64 ? 0 : static_cast<std::size_t>(x >> shift);
    }

    void place(std::uintptr_t address, std::size_t size) {
        std::size_t i = home(address);
        while (slots[i].address != 0) {
            i = (i + 1) & (capacity - 1);
        }
        slots[i] = {address, size};
    }

    // Moves back the records after a freed slot that their search would no longer reach.
    void close_gap(std::size_t gap) {
        const std::size_t mask = capacity - 1;
        for (std::size_t i = (gap + 1) & mask; slots[i].address != 0; i = (i + 1) & mask) {
            // The record at i stays when its home lies cyclically in (gap, i].
            const std::size_t from = home(slots[i].address);
            if (((i - from) & mask) >= ((i - gap) & mask)) {
                slots[gap] = slots[i];
                gap = i;
            }
        }
        slots[gap].address = 0;
    }

    bool grow() {
        const std::size_t grown = capacity == 0 ? 1024 : capacity * 2;
        auto* bigger = static_cast<Slot*>(std::calloc(grown, sizeof(Slot)));
        if (bigger == nullptr) {
            return false;
        }
        Slot* old = slots;
        const std::size_t old_capacity = capacity;
        slots = bigger;
        capacity = grown;
        shift = 64 - static_cast<unsigned>(__builtin_ctzll(grown));
        for (std::size_t i = 0; i < old_capacity; ++i) {
            if (old[i].address != 0) {
                place(old[i].address, old[i].size);
            }
        }
        std::free(old);
        return true;
    }

    Slot* slots = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
    unsigned shift = 64;
};

// The peak is kept as blocks per size (what the report prints). While the live blocks are the
// peak's (no block freed since the peak was last raised), the live counts are the peak's
// counts: they are copied only when a block is freed then, not at every block that raises it.
// Page jobs decode on several threads, hence the lock.
struct Accounting {
    std::mutex lock;
    BlockRecords records;
    SizeCounts sizes;
    SizeCounts peak_sizes;
    bool at_peak = false;  // the live counts are the peak's; peak_sizes is not yet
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

// Before the live counts change by a freed block (or are dropped).
void keep_peak_sizes(Accounting& state) {
    if (!state.at_peak) {
        return;
    }
    state.at_peak = false;
    try {
        state.peak_sizes = state.sizes;
    } catch (const std::bad_alloc&) {
        state.peak_sizes.clear();
    }
}

void record_block(void* block, std::size_t size) noexcept {
    Accounting& state = accounting();
    const std::lock_guard guard(state.lock);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    bool recorded = state.records.insert(address, size);
    if (recorded) {
        try {
            ++state.sizes[size];
        } catch (const std::bad_alloc&) {
            recorded = false;
        }
    }
    if (!recorded) {
        // The tables cannot grow: accounting starts again with empty ones.
        keep_peak_sizes(state);
        state.records.clear();
        state.sizes.clear();
        state.allocated = 0;
        return;
    }
    state.allocated += size;
    if (state.allocated > state.peak) {
        state.peak = state.allocated;
        state.at_peak = true;
    }
}

// The block's size, 0 when it was not recorded.
std::size_t drop_record(void* block) noexcept {
    Accounting& state = accounting();
    const std::lock_guard guard(state.lock);
    const std::size_t size = state.records.erase(reinterpret_cast<std::uintptr_t>(block));
    if (size == 0) {
        return 0;
    }
    keep_peak_sizes(state);
    state.allocated -= size;
    forget_size(state.sizes, size);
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
        rows = peak_rows(state.at_peak ? state.sizes : state.peak_sizes);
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
