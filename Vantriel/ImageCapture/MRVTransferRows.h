// Device rows cut to the image area: the whole transfer rows gathered in `pending` become one
// block of image rows (the first `imageRow` bytes of each); the part row stays in `pending`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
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

// The same cut for data arriving in pieces, without gathering whole rows first: the part row in
// `pending` is completed from `data`, the whole rows of `data` are cut where they lie, and what
// is left of a row waits in `pending`. The cut rows replace the content of `cut`, whose storage
// is kept from call to call.
inline void cutWholeRows(std::vector<std::uint8_t>& pending, std::span<const std::uint8_t> data,
                         std::size_t transferRow, std::size_t imageRow,
                         std::vector<std::uint8_t>& cut) {
    const std::size_t partRow = pending.size() % transferRow;
    const std::size_t joined = partRow == 0 ? 0 : std::min(transferRow - partRow, data.size());
    pending.insert(pending.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(joined));
    data = data.subspan(joined);
    const std::size_t pendingRows = pending.size() / transferRow;
    const std::size_t dataRows = data.size() / transferRow;
    cut.resize((pendingRows + dataRows) * imageRow);
    std::uint8_t* out = cut.data();
    for (std::size_t r = 0; r < pendingRows; ++r, out += imageRow)
        std::copy_n(pending.data() + r * transferRow, imageRow, out);
    for (std::size_t r = 0; r < dataRows; ++r, out += imageRow)
        std::copy_n(data.data() + r * transferRow, imageRow, out);
    pending.erase(pending.begin(),
                  pending.begin() + static_cast<std::ptrdiff_t>(pendingRows * transferRow));
    pending.insert(pending.end(), data.begin() + static_cast<std::ptrdiff_t>(dataRows * transferRow),
                   data.end());
}
