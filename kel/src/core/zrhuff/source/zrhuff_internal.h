// Category tables shared by the builders, the statistics and the encoders.
#pragma once

#include <bit>
#include <cstdint>

namespace zrhuff {

struct CategoryTables {
    std::uint8_t t08[256];
    std::uint8_t t16[256];
    constexpr CategoryTables() : t08(), t16() {
        for (unsigned m = 0; m < 256; ++m) t08[m] = static_cast<std::uint8_t>(std::bit_width(m));
        t16[0] = 8;
        for (unsigned h = 1; h < 256; ++h)
            t16[h] = static_cast<std::uint8_t>(8 + std::bit_width(h));
    }
};
inline constexpr CategoryTables kCategoryTables;

// Bit length of m for m below 256; 8 + bit length of h for the high byte h of larger m.
inline constexpr const std::uint8_t (&_calc_val_size_tbl_08)[256] = kCategoryTables.t08;
inline constexpr const std::uint8_t (&_calc_val_size_tbl_16)[256] = kCategoryTables.t16;

// SSSS of a difference taken as signed 16 bits: -32768 falls in category 16.
inline int category_of(std::uint16_t word) {
    const std::int32_t d = static_cast<std::int16_t>(word);
    const std::uint32_t m = static_cast<std::uint32_t>(d < 0 ? -d : d);
    return m < 256 ? _calc_val_size_tbl_08[m] : _calc_val_size_tbl_16[m >> 8];
}

}  // namespace zrhuff
