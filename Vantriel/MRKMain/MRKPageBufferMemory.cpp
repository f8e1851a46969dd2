#include "Vantriel/MRKMain/MRKPageBufferMemory.h"

#include <malloc.h>

namespace {

constexpr int kMappedBlockBytes = 512 * 1024;
// Twice the mapped size, as glibc's own rule keeps it: band buffers stay in the arena.
constexpr int kArenaTrimBytes = 2 * kMappedBlockBytes;

}  // namespace

void MRKMapPageSizedBlocks() {
    // glibc raises its mapping threshold to the largest block freed so far, so from the
    // second page on every page buffer comes from an arena, which keeps the freed ones and
    // fragments over a batch: a long feeder batch would peak above a short one. A fixed
    // threshold gives each page's buffers back when the page ends. A refusal leaves glibc's
    // default, which only costs memory.
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kArenaTrimBytes);
}
