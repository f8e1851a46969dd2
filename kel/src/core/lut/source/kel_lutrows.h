#pragma once

// The row loops of the LUT engines: one table load and one store per sample. Rows are read
// and written through memcpy, which compiles to plain moves and holds for any alignment.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kel/src/core/lut/source/kel_lutbytes.h"

namespace kel::lut_rows {

template <class T>
inline T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
inline void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// The sample at p as a table index, sign-extended for signed samples.
template <class Src>
inline std::ptrdiff_t sample(const unsigned char* p) {
    return static_cast<std::ptrdiff_t>(load<Src>(p));
}

// Byte samples into byte entries, eight at a time: one 64-bit load and one 64-bit store per
// eight lookups instead of eight of each. Sample j of a group uses table j % N.
template <unsigned N, class Src, class Dst>
inline std::uint64_t packed_words(const Dst* const* t, const unsigned char* src, unsigned char* dst,
                                  std::uint64_t n) {
    static_assert(sizeof(Src) == 1 && sizeof(Dst) == 1);
    std::uint64_t i = 0;
    for (; i + 8 * N <= n; i += 8 * N) {
#pragma GCC unroll 4
        for (unsigned w = 0; w < N; ++w) {
            const std::uint64_t in = load<std::uint64_t>(src + i + 8 * w);
            std::uint64_t out = 0;
#pragma GCC unroll 8
            for (unsigned b = 0; b < 8; ++b) {
                const auto sample = static_cast<std::ptrdiff_t>(
                    static_cast<Src>(static_cast<unsigned char>(in >> (8 * b))));
                const auto entry = static_cast<unsigned char>(t[(8 * w + b) % N][sample]);
                out |= std::uint64_t{entry} << (8 * b);
            }
            store<std::uint64_t>(dst + i + 8 * w, out);
        }
    }
    return i;
}

// Whether the packed loop applies: byte samples, byte entries, a little-endian host.
template <class Src, class Dst>
inline constexpr bool packs = sizeof(Src) == 1 &&
                              sizeof(Dst) == 1 && std::endian::native == std::endian::little;

// For the byte loops, which index a table from its entry 0 by the sample's byte pattern: a
// signed sample's table pointer sits at the table's middle, and its byte pattern with the top
// bit flipped is the entry index.
template <class Src, class Dst>
inline const unsigned char* entry_zero(const Dst* table) {
    return reinterpret_cast<const unsigned char*>(table) - (std::is_signed_v<Src> ? 128 : 0);
}

template <class Src>
inline constexpr unsigned char index_flip = std::is_signed_v<Src> ? 0x80 : 0;

// n samples through one table.
template <class Src, class Dst>
inline void shared(const Dst* table, const unsigned char* src, unsigned char* dst,
                   std::uint64_t n) {
    std::uint64_t i = 0;
    if constexpr (packs<Src, Dst>) {
        i = shared_bytes_vector(entry_zero<Src>(table), index_flip<Src>, src, dst, n);
        i += packed_words<1, Src, Dst>(&table, src + i, dst + i, n - i);
    }
    for (; i + 4 <= n; i += 4) {
        const Dst a = table[sample<Src>(src + (i + 0) * sizeof(Src))];
        const Dst b = table[sample<Src>(src + (i + 1) * sizeof(Src))];
        const Dst c = table[sample<Src>(src + (i + 2) * sizeof(Src))];
        const Dst d = table[sample<Src>(src + (i + 3) * sizeof(Src))];
        store<Dst>(dst + (i + 0) * sizeof(Dst), a);
        store<Dst>(dst + (i + 1) * sizeof(Dst), b);
        store<Dst>(dst + (i + 2) * sizeof(Dst), c);
        store<Dst>(dst + (i + 3) * sizeof(Dst), d);
    }
    for (; i < n; ++i) {
        store<Dst>(dst + i * sizeof(Dst), table[sample<Src>(src + i * sizeof(Src))]);
    }
}

// width pixels of N samples, sample k through table k.
template <unsigned N, class Src, class Dst>
inline void interleaved(const Dst* const* tables, const unsigned char* src, unsigned char* dst,
                        std::uint64_t width) {
    const Dst* t[N];
    for (unsigned k = 0; k < N; ++k) {
        t[k] = tables[k];
    }
    std::uint64_t x = 0;
    if constexpr (packs<Src, Dst> && N == 3) {
        const unsigned char* starts[3] = {entry_zero<Src>(t[0]), entry_zero<Src>(t[1]),
                                          entry_zero<Src>(t[2])};
        x = interleaved3_bytes_vector(starts, index_flip<Src>, src, dst, width * N) / N;
        src += x * N;
        dst += x * N;
    }
    if constexpr (packs<Src, Dst>) {
        const std::uint64_t packed = packed_words<N, Src, Dst>(t, src, dst, (width - x) * N) / N;
        x += packed;
        src += packed * N;
        dst += packed * N;
    }
    for (; x < width; ++x) {
        for (unsigned k = 0; k < N; ++k) {
            store<Dst>(dst + k * sizeof(Dst), t[k][sample<Src>(src + k * sizeof(Src))]);
        }
        src += N * sizeof(Src);
        dst += N * sizeof(Dst);
    }
}

// Any channel count: one channel at a time across the row.
template <class Src, class Dst>
inline void by_channel(const Dst* const* tables, std::uint16_t channels, const unsigned char* src,
                       unsigned char* dst, std::uint64_t width) {
    for (std::uint16_t c = 0; c < channels; ++c) {
        const Dst* table = tables[c];
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t at = x * channels + c;
            store<Dst>(dst + at * sizeof(Dst), table[sample<Src>(src + at * sizeof(Src))]);
        }
    }
}

}  // namespace kel::lut_rows
