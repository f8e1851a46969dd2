// The line decoder's MSB-first bit window over the reader's buffer. Every member is forced
// inline so that a decoder holding a BitIn as a local keeps the window in registers: the rows
// it writes are bytes, which the compiler must otherwise assume may overwrite the window.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FWKCommunication/vell/vell_internal.h"

namespace vell_detail {

inline std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The eight bytes from pos on, big-endian, with zeros for those at or past limit.
[[gnu::noinline, gnu::cold]] inline std::uint64_t load_be64_tail(const std::uint8_t* buf,
                                                                 std::size_t pos,
                                                                 std::size_t limit) {
    std::uint64_t v = 0;
    for (std::size_t i = pos; i < pos + 8; ++i) v = (v << 8) | (i < limit ? buf[i] : 0u);
    return v;
}

// Residual of each code index, the order 0, -1, 1, -2, 2, ...
inline constexpr std::array<std::int8_t, 256> kResidualOfIndex = [] {
    std::array<std::int8_t, 256> t{};
    for (std::uint32_t z = 0; z < 256; ++z) t[z] = residual_of_index(z);
    return t;
}();

struct BitIn {
    std::uint64_t win = 0;
    std::uint32_t nbits = 0;  // valid bits at the top of win, 0 to 63
    std::size_t pos = 0;      // next buffer byte to load; may run past `limit` (zeros)
    const std::uint8_t* buf = nullptr;
    std::size_t limit = 0;

    // Leaves at least 56 valid bits. Bits below the valid ones are the stream's next bits
    // already, so loading them again later changes nothing.
    [[gnu::always_inline]] inline void refill() {
        const std::uint64_t next =
            pos + 8 <= limit ? load_be64(buf + pos) : load_be64_tail(buf, pos, limit);
        win |= next >> nbits;
        pos += (63 - nbits) >> 3;
        nbits |= 56;
    }
    [[gnu::always_inline]] inline std::uint32_t peek(std::uint32_t n) const {
        return static_cast<std::uint32_t>(win >> (64 - n));
    }
    [[gnu::always_inline]] inline void skip(std::uint32_t n) {
        win <<= n;
        nbits -= n;
    }
    [[gnu::always_inline]] inline std::uint32_t take(std::uint32_t n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // One residual code with parameter k; needs 16 valid bits.
    [[gnu::always_inline]] inline std::int8_t residual(std::uint32_t k) {
        const auto q = static_cast<std::uint32_t>(std::countl_zero(win));
        std::uint32_t z;
        if (q >= 7) [[unlikely]] {  // escape; its 1 bit is not checked
            z = static_cast<std::uint32_t>(win >> 48) + 1;
            skip(16);
        } else {
            const std::uint64_t top = win << q;  // the code's 1 bit first
            const auto one_and_r = static_cast<std::uint32_t>(top >> (63 - k));
            z = one_and_r + ((q - 1) << k);
            win = top << (k + 1);
            nbits -= q + 1 + k;
        }
        return kResidualOfIndex[z & 0xFF];
    }
};

}  // namespace vell_detail
