#pragma once

#include <cstddef>

namespace kel::memory_rows {

// n bytes from src to dst, which do not overlap; touches nothing outside either range.
using CopyRow = void (*)(unsigned char* dst, const unsigned char* src, std::size_t n);

// The row copies this build has: memcpy, SSE2 (nullptr off x86-64) and AVX2 (nullptr where
// the processor lacks it).
struct CopyRowPaths {
    CopyRow scalar;
    CopyRow sse2;
    CopyRow avx2;
};
CopyRowPaths copy_row_paths();

// The widest of them, chosen once a process. A vector loop keeps its speed whatever the
// placement of dst against src, where the string move that memcpy uses for rows of a few
// KiB slows down many times when dst lies a little past src modulo 4 KiB.
CopyRow widest_copy_row();
inline void copy_row(unsigned char* dst, const unsigned char* src, std::size_t n) {
    widest_copy_row()(dst, src, n);
}

}  // namespace kel::memory_rows
