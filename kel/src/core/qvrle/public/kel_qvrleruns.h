#pragma once

// The run-list algorithms shared by run vectors and line iterators: AND, OR and writing a
// line into destination blocks. Runs are anything with start_of()/end_of() below.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "kel/src/core/qvrle/public/kel_qvrlerun.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel::qvrle {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

inline std::uint32_t start_of(const KEL_QVRLERun& run) { return run.start; }
inline std::uint32_t end_of(const KEL_QVRLERun& run) { return run.end; }
inline std::uint32_t start_of(const Pair& run) { return run.first; }
inline std::uint32_t end_of(const Pair& run) { return run.second; }

// Pixel-wise AND of two increasing run lists; put(start, end) -> bool for each result run.
template <class A, class B, class Put>
bool intersect_runs(const A* a, std::size_t na, const B* b, std::size_t nb, Put put) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < na && j < nb) {
        const std::uint32_t lo = std::max(start_of(a[i]), start_of(b[j]));
        const std::uint32_t ea = end_of(a[i]);
        const std::uint32_t eb = end_of(b[j]);
        const std::uint32_t hi = std::min(ea, eb);
        i += ea <= eb ? 1 : 0;
        j += eb <= ea ? 1 : 0;
        if (lo <= hi && !put(lo, hi)) {
            return false;
        }
    }
    return true;
}

// Pixel-wise OR; touching runs of the two lists are joined, runs of one list are not.
template <class A, class B, class Put>
bool merge_runs(const A* a, std::size_t na, const B* b, std::size_t nb, Put put) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < na && j < nb) {
        const bool from_a = start_of(a[i]) <= start_of(b[j]);
        const std::uint32_t s = from_a ? start_of(a[i]) : start_of(b[j]);
        std::uint64_t e = from_a ? end_of(a[i++]) : end_of(b[j++]);
        for (bool grew = true; grew;) {
            grew = false;
            for (; i < na && start_of(a[i]) <= e + 1; ++i, grew = true) {
                e = std::max<std::uint64_t>(e, end_of(a[i]));
            }
            for (; j < nb && start_of(b[j]) <= e + 1; ++j, grew = true) {
                e = std::max<std::uint64_t>(e, end_of(b[j]));
            }
        }
        if (!put(s, static_cast<std::uint32_t>(e))) {
            return false;
        }
    }
    for (; i < na; ++i) {
        if (!put(start_of(a[i]), end_of(a[i]))) {
            return false;
        }
    }
    for (; j < nb; ++j) {
        if (!put(start_of(b[j]), end_of(b[j]))) {
            return false;
        }
    }
    return true;
}

// Writes runs[0, n) and the end-of-line pair: full blocks of whole pairs while more is left
// than one block holds, then the rest with exactly its bytes. Runs at index valid or later
// are written as (0, 0).
template <class Run>
bool write_runs(KEL_DstBuffer& dst, const Run* runs, std::size_t n, std::size_t valid) {
    const std::size_t per_block = dst.block_bytes() / 8;
    if (per_block == 0) {
        return false;
    }
    std::size_t next = 0;
    for (;;) {
        unsigned char* block = dst.get();
        if (block == nullptr) {
            return false;
        }
        const std::size_t left = n - next + 1;  // runs plus the end-of-line pair
        const std::size_t here = std::min(left, per_block);
        for (std::size_t k = 0; k < here; ++k, ++next) {
            std::uint32_t pair[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
            if (next < n) {
                pair[0] = next < valid ? start_of(runs[next]) : 0;
                pair[1] = next < valid ? end_of(runs[next]) : 0;
            }
            std::memcpy(block + 8 * k, pair, 8);
        }
        if (!dst.release(8 * here)) {
            return false;
        }
        if (here == left) {
            return true;
        }
    }
}

}  // namespace kel::qvrle
