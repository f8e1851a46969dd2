/*
 * Expands BMP run-length data into one row of indices per call, for both the byte and the nibble
 * form. decode_row() reads a count and acts on it, hands runs to encoded_run() or absolute_run(),
 * and lets finish_row() consume the end of line once the row is full. A delta that moves down ends
 * the current row and leaves skip_rows and resume_x for the following calls, so one decoder must
 * produce all rows in order.
 */
#include "kel/src/core/winrlecodec/public/WinRLEDecoder.h"

#include <algorithm>
#include <cstring>

bool WinRLEDecoder::encoded_run(unsigned char* row, std::uint64_t& x, unsigned count,
                                bool nibbles) {
    unsigned char value = 0;
    if (!get_data(value)) {
        return false;
    }
    // The caller ensures x < row_length, so the subtraction cannot wrap. A run of 5 in a row of 3
    // writes three pixels and drops two.
    const std::uint64_t n = std::min<std::uint64_t>(count, row_length - x);
    if (!nibbles) {
        std::memset(row + x, value, n);
    } else {
        const unsigned char pair[2] = {static_cast<unsigned char>(value >> 4),
                                       static_cast<unsigned char>(value & 0x0F)};
        for (std::uint64_t k = 0; k < n; ++k) {
            row[x + k] = pair[k & 1];
        }
    }
    x += n;
    return true;
}

bool WinRLEDecoder::absolute_run(unsigned char* row, std::uint64_t& x, unsigned count,
                                 bool nibbles) {
    const std::uint64_t n = std::min<std::uint64_t>(count, row_length - x);
    unsigned char byte = 0;
    if (!nibbles) {
        for (std::uint64_t k = 0; k < n; ++k) {
            if (!get_data(row[x + k])) {
                return false;
            }
        }
        x += n;
        return n % 2 == 0 || get_data(byte);
    }
    // Two pixels per byte, high nibble first: 5 pixels take 3 bytes and then a pad byte, 3 pixels
    // take 2 bytes and no pad.
    for (std::uint64_t k = 0; k < n; k += 2) {
        if (!get_data(byte)) {
            return false;
        }
        row[x + k] = static_cast<unsigned char>(byte >> 4);
        if (k + 1 < n) {
            row[x + k + 1] = static_cast<unsigned char>(byte & 0x0F);
        }
    }
    x += n;
    // The run takes an even number of bytes.
    return (n % 4 != 1 && n % 4 != 2) || get_data(byte);
}

std::int32_t WinRLEDecoder::finish_row() {
    std::uint64_t pairs = 0;
    unsigned char first = 0;
    unsigned char second = 0;
    do {
        if (!get_data(first) || !get_data(second)) {
            return data_ended;
        }
        ++pairs;
    } while (first != 0 || second > 1);
    // The closing escape is itself one pair, so a count of 1 means nothing was skipped.
    return pairs > 1 ? row_done_skipped : row_done;
}

std::int32_t WinRLEDecoder::decode_row(unsigned char* row, bool nibbles) {
    if (row == nullptr || provider == nullptr || row_length == 0) {
        return static_cast<std::int32_t>(bad_argument);
    }
    // Pixels that no run writes, after a delta or an early end of line, stay index 0.
    std::memset(row, 0, row_length);
    // Skipped rows return before resume_x is read, so it survives until the row the delta points
    // to.
    if (skip_rows > 0) {
        --skip_rows;
        return row_done;
    }
    std::uint64_t x = resume_x;
    resume_x = 0;
    if (x >= row_length) {
        return row_done;  // a delta moved past the end of this row
    }
    while (x < row_length) {
        unsigned char count = 0;
        unsigned char escape = 0;
        if (!get_data(count)) {
            return data_ended;
        }
        if (count > 0) {
            if (!encoded_run(row, x, count, nibbles)) {
                return data_ended;
            }
            continue;
        }
        if (!get_data(escape)) {
            return data_ended;
        }
        // End of bitmap ends the row just as end of line does; a call for a further row reads on
        // in the data.
        if (escape <= 1) {
            return row_done;
        }
        if (escape == 2) {
            unsigned char dx = 0;
            unsigned char dy = 0;
            if (!get_data(dx) || !get_data(dy)) {
                return data_ended;
            }
            if (dy > 0) {
                // dy = 2 leaves one blank row and resumes in the one after it; dy - 1 is at most
                // 254, so it fits.
                skip_rows = static_cast<std::uint8_t>(dy - 1);
                // Kept in range: past the row end it simply means an empty next row.
                resume_x = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>({x + dx, row_length, 0xFFFFFFFFu}));
                return row_done;
            }
            x += dx;
            continue;
        }
        if (!absolute_run(row, x, escape, nibbles)) {
            return data_ended;
        }
    }
    return finish_row();
}
