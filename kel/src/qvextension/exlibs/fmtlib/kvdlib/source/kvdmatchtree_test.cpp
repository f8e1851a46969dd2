#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdmatchtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdmatchtreeoriginal.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Match = KvdMatchTree::Match;

constexpr int kDic = KvdMatchTree::kDictionary;
constexpr int kMaxMatch = KvdMatchTree::kMaxMatch;

// Both trees over the compressor's window: 4096-byte chunks behind the look-ahead, a slide at
// the end of every dictionary, the match clipped to the bytes left, sometimes (as inside an
// emitted match) not. Every position's match must be the same in both.
void expectSameMatches(const Bytes& input) {
    testing::HeapAllocator heap;
    KvdMatchTree tree;
    ASSERT_EQ(tree.allocate(heap), 0);
    tree.reset();
    testing::KvdMatchTreeOriginal original;
    Bytes text(2 * kDic + kMaxMatch, 0);
    std::size_t fed = 0;
    const auto feed = [&] {
        std::memmove(text.data(), text.data() + kDic, kDic + kMaxMatch);
        const std::size_t n = std::min<std::size_t>(kDic, input.size() - fed);
        std::memcpy(text.data() + kDic + kMaxMatch, input.data() + fed, n);
        fed += n;
        return static_cast<int>(n);
    };
    std::memset(text.data() + kDic + kMaxMatch, ' ', kDic);
    int remainder = feed();
    int pos = kDic + kMaxMatch;
    Match ours{0, 0};
    Match theirs{0, 0};
    tree.insert(text.data(), pos, ours);
    original.insert(text.data(), pos, theirs);
    std::mt19937 rng(5);
    while (remainder > 0) {
        ASSERT_EQ(ours.length, theirs.length) << "at " << fed - remainder;
        ASSERT_EQ(ours.position, theirs.position) << "at " << fed - remainder;
        if ((rng() & 3) != 0) {
            ours.length = theirs.length = std::min(ours.length, remainder);
        }
        --remainder;
        if (++pos == 2 * kDic) {
            remainder += feed();
            pos = kDic;
        }
        tree.remove(pos);
        original.remove(text.data(), pos);
        tree.insert(text.data(), pos, ours);
        original.insert(text.data(), pos, theirs);
    }
    tree.release(heap);
    EXPECT_EQ(heap.live(), 0);
}

Bytes randomBytes(std::size_t n, unsigned alphabet, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
    return out;
}

// Runs of random length and byte; long ones pass the longest match, short ones leave equally
// long matches at many distances.
Bytes runs(std::size_t n, unsigned longest, unsigned alphabet, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        out.insert(out.end(), rng() % longest + 1, static_cast<std::uint8_t>(rng() % alphabet));
    }
    out.resize(n);
    return out;
}

// Rows of a palette bitmap: flat bands, runs and noisy strokes repeating a few rows later.
Bytes bitmapRows(std::size_t n, std::size_t stride, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (std::size_t y = 0; out.size() < n; ++y) {
        for (std::size_t x = 0; x < stride; ++x) {
            std::uint8_t v = static_cast<std::uint8_t>((y / 40) * 16 + x / 100);
            if ((x / 9 + y / 13) % 7 == 0 && rng() % 4 != 0) v = 255;
            out.push_back(v);
        }
    }
    out.resize(n);
    return out;
}

// A random block again and again, at a distance inside or beyond the dictionary, now and then
// with a byte changed.
Bytes repeats(std::size_t n, std::size_t block, unsigned seed) {
    const Bytes unit = randomBytes(block, 256, seed);
    std::mt19937 rng(seed + 1);
    Bytes out;
    while (out.size() < n) {
        out.insert(out.end(), unit.begin(), unit.end());
        out[out.size() - 1 - rng() % block] ^= static_cast<std::uint8_t>(rng() % 2);
    }
    out.resize(n);
    return out;
}

TEST(KvdMatchTree, FindsTheOriginalTreesMatchesOnRandomBytes) {
    expectSameMatches(randomBytes(60000, 256, 1));
    expectSameMatches(randomBytes(150000, 4, 2));
    expectSameMatches(randomBytes(60000, 2, 3));
    expectSameMatches(randomBytes(3, 2, 4));
}

TEST(KvdMatchTree, FindsTheOriginalTreesMatchesOnRuns) {
    expectSameMatches(runs(80000, 600, 256, 5));
    expectSameMatches(runs(200000, 40, 3, 6));
    expectSameMatches(runs(60000, 4, 2, 7));
    expectSameMatches(Bytes(20000, 'q'));
}

TEST(KvdMatchTree, FindsTheOriginalTreesMatchesOnBitmapsAndRepeats) {
    expectSameMatches(bitmapRows(300000, 1024, 8));
    expectSameMatches(bitmapRows(60000, 333, 9));
    expectSameMatches(repeats(40000, 4000, 10));
    expectSameMatches(repeats(40000, 4096, 11));
    expectSameMatches(repeats(40000, 300, 12));
}

}  // namespace
}  // namespace kvdlib
