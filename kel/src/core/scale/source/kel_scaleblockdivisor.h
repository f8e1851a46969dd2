#pragma once

#include <cstdint>

namespace kel {

// floor(n / block_width) for n below block_width x 2^16, without a division where it can: a
// shift for powers of two, else an exact multiply and shift.
struct KEL_ScaleBlockDivisor {
    __extension__ typedef unsigned __int128 Wide;

    std::uint64_t block_width = 1;
    // k when block_width is 2^k (k from 1 to 63), else 0.
    std::uint64_t shift = 0;
    // 0 for blocks too wide for the multiply, which then divide.
    std::uint64_t multiplier = 0;
    unsigned multiplier_shift = 0;

    static KEL_ScaleBlockDivisor of(std::uint64_t block_width) {
        KEL_ScaleBlockDivisor d;
        d.block_width = block_width;
        if ((block_width & (block_width - 1)) == 0 && block_width > 1) {
            d.shift = static_cast<std::uint64_t>(__builtin_ctzll(block_width));
        }
        // With block_width below 2^b, m = ceil(2^(2b + 16) / block_width) gives
        // floor(n / block_width) = (n x m) >> (2b + 16) for every n below block_width x 2^16,
        // and n x m stays within 128 bits while b is at most 47.
        const unsigned b = 64 - static_cast<unsigned>(__builtin_clzll(block_width));
        if (b <= 47) {
            d.multiplier_shift = 2 * b + 16;
            const Wide scale = Wide{1} << d.multiplier_shift;
            d.multiplier = static_cast<std::uint64_t>((scale + block_width - 1) / block_width);
        }
        return d;
    }

    std::uint64_t divide(std::uint64_t n) const {
        if (shift != 0) {
            return n >> shift;
        }
        // Below 2^15, n x m stays under 2^(2b + 32) <= 2^62: a 64-bit product serves.
        if (multiplier != 0 && multiplier_shift <= 46) {
            return (n * multiplier) >> multiplier_shift;
        }
        if (multiplier != 0) {
            return static_cast<std::uint64_t>((static_cast<Wide>(n) * multiplier) >>
                                              multiplier_shift);
        }
        return n / block_width;
    }
};

}  // namespace kel
