/*
 * Copies rows of bytes with the widest moves the processor offers. copy_row_paths() lists the
 * usable routines, and widest_copy_row() picks one on its first call and keeps it. The vector
 * routines share one template and differ in vector width, with short rows handled by overlapping
 * moves. Source and destination must not overlap.
 */
#include "kel/src/core/memory/source/kel_copyrow.h"

#include <cstdint>
#include <cstring>

#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace kel::memory_rows {

namespace {

void copy_scalar(unsigned char* dst, const unsigned char* src, std::size_t n) {
    std::memcpy(dst, src, n);
}

#if defined(__x86_64__)

typedef unsigned char kel_bytes16 __attribute__((vector_size(16)));
typedef unsigned char kel_bytes32 __attribute__((vector_size(32)));

// Both ends of the range as two moves of T that overlap in the middle; needs
// sizeof(T) <= n <= 2 * sizeof(T). Both loads come first.
template <class T>
__attribute__((always_inline)) inline void copy_ends(unsigned char* dst, const unsigned char* src,
                                                     std::size_t n) {
    // For n = 21 and 16-byte vectors, head covers bytes 0 to 15 and tail bytes 5 to 20, so no byte
    // loop is needed.
    T head;
    T tail;
    __builtin_memcpy(&head, src, sizeof head);
    __builtin_memcpy(&tail, src + n - sizeof tail, sizeof tail);
    __builtin_memcpy(dst, &head, sizeof head);
    __builtin_memcpy(dst + n - sizeof tail, &tail, sizeof tail);
}

// Fewer than 32 bytes.
__attribute__((always_inline)) inline void copy_short(unsigned char* dst, const unsigned char* src,
                                                      std::size_t n) {
    // The tests keep n within the limits of copy_ends(): 16 to 31, 8 to 15, 4 to 7 and 2 to 3
    // bytes.
    if (n >= 16) {
        copy_ends<kel_bytes16>(dst, src, n);
    } else if (n >= 8) {
        copy_ends<std::uint64_t>(dst, src, n);
    } else if (n >= 4) {
        copy_ends<std::uint32_t>(dst, src, n);
    } else if (n >= 2) {
        copy_ends<std::uint16_t>(dst, src, n);
    } else if (n == 1) {
        *dst = *src;
    }
}

// Vectors of V in address order: the first and the last one unaligned (overlapping those
// next to them), the ones between stored at addresses aligned to the vector, four at a time
// while four fit.
template <class V>
__attribute__((always_inline)) inline void copy_with(unsigned char* dst, const unsigned char* src,
                                                     std::size_t n) {
    constexpr std::size_t width = sizeof(V);
    if (n < width) {
        copy_short(dst, src, n);
        return;
    }
    V first;
    __builtin_memcpy(&first, src, width);
    __builtin_memcpy(dst, &first, width);
    // This makes dst + i the first aligned address after dst: with 16-byte vectors and dst 5 past
    // a boundary, i is 11, and an aligned dst gives 16. The first vector has already written
    // everything below i.
    std::size_t i = width - reinterpret_cast<std::uintptr_t>(dst) % width;
    for (; i + 4 * width <= n; i += 4 * width) {
        V a;
        V b;
        V c;
        V d;
        __builtin_memcpy(&a, src + i, width);
        __builtin_memcpy(&b, src + i + width, width);
        __builtin_memcpy(&c, src + i + 2 * width, width);
        __builtin_memcpy(&d, src + i + 3 * width, width);
        __builtin_memcpy(dst + i, &a, width);
        __builtin_memcpy(dst + i + width, &b, width);
        __builtin_memcpy(dst + i + 2 * width, &c, width);
        __builtin_memcpy(dst + i + 3 * width, &d, width);
    }
    for (; i + width <= n; i += width) {
        V v;
        __builtin_memcpy(&v, src + i, width);
        __builtin_memcpy(dst + i, &v, width);
    }
    // Fewer than width bytes remain, so one vector ending at n covers them. With 16-byte vectors,
    // n = 100 and i starting at 11, the loops move i to 75 and then 91, and this writes bytes 84
    // to 99.
    V last;
    __builtin_memcpy(&last, src + n - width, width);
    __builtin_memcpy(dst + n - width, &last, width);
}

void copy_sse2(unsigned char* dst, const unsigned char* src, std::size_t n) {
    copy_with<kel_bytes16>(dst, src, n);
}

// Because copy_with() is always inlined, its 32-byte moves are compiled for AVX2 here. Calling
// this on a processor without AVX2 would fault, so it is reached through copy_row_paths().
__attribute__((target("avx2"))) void copy_avx2(unsigned char* dst, const unsigned char* src,
                                               std::size_t n) {
    copy_with<kel_bytes32>(dst, src, n);
}

#endif

CopyRow widest() {
    const CopyRowPaths paths = copy_row_paths();
    return paths.avx2 != nullptr ? paths.avx2 : paths.sse2 != nullptr ? paths.sse2 : paths.scalar;
}

}  // namespace

CopyRowPaths copy_row_paths() {
#if defined(__x86_64__)
    // SSE2 is part of the x86-64 baseline, so only AVX2 is tested at run time.
    return CopyRowPaths{&copy_scalar, &copy_sse2, cpu_has_avx2() ? &copy_avx2 : nullptr};
#else
    return CopyRowPaths{&copy_scalar, nullptr, nullptr};
#endif
}

CopyRow widest_copy_row() {
    // A local static is initialised once, even when several threads make the first call together.
    static const CopyRow copy = widest();
    return copy;
}

}  // namespace kel::memory_rows
