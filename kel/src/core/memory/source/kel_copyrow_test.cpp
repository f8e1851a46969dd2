#include "kel/src/core/memory/source/kel_copyrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace kel::memory_rows {
namespace {

constexpr unsigned char kGuard = 0xA5;

std::vector<CopyRow> every_path() {
    const CopyRowPaths paths = copy_row_paths();
    std::vector<CopyRow> all{paths.scalar};
    for (CopyRow path : {paths.sse2, paths.avx2}) {
        if (path != nullptr) {
            all.push_back(path);
        }
    }
    all.push_back(&copy_row);
    return all;
}

// Random bytes that never equal the guard, so that a stray store shows.
std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(rng());
        b = b == kGuard ? 0 : b;
    }
    return bytes;
}

// True when the n bytes at p are all guards (n up to guards.size()).
bool guarded(const unsigned char* p, std::size_t n, const std::vector<unsigned char>& guards) {
    return std::memcmp(p, guards.data(), n) == 0;
}

// The source sits at the very end of its own allocation, so that a read past it is caught
// by the address checker; the destination has guard bytes on both sides.
TEST(CopyRow, EveryPathCopiesEveryLengthAndPlacement) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    for (std::size_t n : {1000u, 2480u, 4099u}) {
        lengths.push_back(n);
    }
    constexpr std::size_t kMaxOffset = 64;
    constexpr std::size_t kSide = 64;
    const std::vector<unsigned char> bytes = pattern(kMaxOffset + 4099, 3);
    const std::vector<unsigned char> guards(2 * kSide + kMaxOffset + 4099, kGuard);
    for (CopyRow copy : every_path()) {
        for (std::size_t n : lengths) {
            std::vector<unsigned char> area(kSide + kMaxOffset + n + kSide);
            for (std::size_t from = 0; from <= kMaxOffset; ++from) {
                // new[] gives a valid pointer for no bytes too, which memcpy needs.
                const std::unique_ptr<unsigned char[]> source(new unsigned char[from + n]);
                std::memcpy(source.get(), bytes.data(), from + n);
                const unsigned char* src = source.get() + from;
                for (std::size_t to = 0; to <= kMaxOffset; ++to) {
                    std::memset(area.data(), kGuard, area.size());
                    unsigned char* dst = area.data() + kSide + to;
                    copy(dst, src, n);
                    ASSERT_EQ(std::memcmp(dst, src, n), 0) << n << " from " << from << " to " << to;
                    ASSERT_TRUE(guarded(area.data(), kSide + to, guards)) << n << " to " << to;
                    ASSERT_TRUE(guarded(dst + n, kMaxOffset - to + kSide, guards))
                        << n << " to " << to;
                }
            }
        }
    }
}

// The destination a little before and after the source plus one page, where the string move
// of memcpy is slowest; source and guards in one page-aligned area.
TEST(CopyRow, EveryPathCopiesNearAPageApart) {
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kSourceAt = 128;
    constexpr std::size_t kSize = 3 * kPage;
    std::vector<unsigned char> storage(kSize + kPage);
    unsigned char* area =
        storage.data() + (kPage - reinterpret_cast<std::uintptr_t>(storage.data()) % kPage) % kPage;
    const std::vector<unsigned char> guards(kSize, kGuard);
    const std::vector<unsigned char> bytes = pattern(4000, 5);
    for (CopyRow copy : every_path()) {
        for (std::size_t n : {255u, 2480u, 3000u, 4000u}) {
            for (std::size_t gap = kPage - 64; gap <= kPage + 64; ++gap) {
                std::memset(area, kGuard, kSize);
                unsigned char* src = area + kSourceAt;
                std::memcpy(src, bytes.data(), n);
                unsigned char* dst = src + gap;
                copy(dst, src, n);
                ASSERT_EQ(std::memcmp(dst, bytes.data(), n), 0) << n << " gap " << gap;
                ASSERT_EQ(std::memcmp(src, bytes.data(), n), 0) << n << " gap " << gap;
                ASSERT_TRUE(guarded(area, kSourceAt, guards)) << n << " gap " << gap;
                ASSERT_TRUE(guarded(src + n, gap - n, guards)) << n << " gap " << gap;
                ASSERT_TRUE(guarded(dst + n, kSize - (kSourceAt + gap + n), guards))
                    << n << " gap " << gap;
            }
        }
    }
}

}  // namespace
}  // namespace kel::memory_rows
