// Device rows cut to the image area: the whole transfer rows gathered in `pending` become one
// block of image rows (the first `imageRow` bytes of each); the part row stays in `pending`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The block of cut rows; empty while no whole row is gathered. `imageRow` <= `transferRow`,
// both non-zero.
inline std::vector<std::uint8_t> takeWholeRowsCut(std::vector<std::uint8_t>& pending,
                                                  std::size_t transferRow, std::size_t imageRow) {
    const std::size_t rows = pending.size() / transferRow;
    std::vector<std::uint8_t> cut(rows * imageRow);
    const std::uint8_t* in = pending.data();
    for (std::size_t r = 0; r < rows; ++r)
        std::copy_n(in + r * transferRow, imageRow, cut.data() + r * imageRow);
    pending.erase(pending.begin(),
                  pending.begin() + static_cast<std::ptrdiff_t>(rows * transferRow));
    return cut;
}
