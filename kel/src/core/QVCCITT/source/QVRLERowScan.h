#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVRLE.h"

// The runs of 1-pixels of a packed row, 32 pixels at a time, handed to a caller's put(start,
// end) in order and followed by the end-of-line pair; false as soon as put refuses one. Shared
// by the run-length encoder and the CCITT encoders, which append the runs to their line
// directly.
class QVRLERowScan {
public:
    explicit QVRLERowScan(std::uint32_t width)
        : row_bytes_((width + 7) / 8),
          tail_mask_(width % 32 == 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu << (32 - width % 32)) {}

    template <class Put>
    bool scan(const unsigned char* row, Put& put) const {
        const std::uint32_t groups = (row_bytes_ + 3) / 4;
        bool open = false;
        std::uint32_t start = 0;
        std::uint32_t p = 0;
        for (std::uint32_t g = 0; g + 1 < groups; ++g, p += 32) {
            const std::uint32_t word = load_word(row + 4 * g);
            if (word == 0 && !open) {
                continue;  // blank paper between runs: nothing to do
            }
            if (!group(word, p, open, start, put)) {
                return false;
            }
        }
        unsigned char last[4] = {0, 0, 0, 0};
        for (std::uint32_t k = 4 * (groups - 1), j = 0; k < row_bytes_; ++k, ++j) {
            last[j] = row[k];
        }
        if (!group(load_word(last) & tail_mask_, p, open, start, put)) {
            return false;
        }
        // Still open: the run reaches the last pixel of the last group.
        if (open && !put(start, p + 31)) {
            return false;
        }
        return put(qvrle_eol, qvrle_eol);
    }

private:
    // Four row bytes as one word, the leftmost pixel in the most significant bit.
    static std::uint32_t load_word(const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    }

    // Runs of one 32-pixel group starting at pixel p; the run may stay open across groups.
    template <class Put>
    static bool group(std::uint32_t word, std::uint32_t p, bool& open, std::uint32_t& start,
                      Put& put) {
        if (word == 0xFFFFFFFFu) {
            if (!open) {
                open = true;
                start = p;
            }
            return true;
        }
        if (word == 0) {
            if (open) {
                open = false;
                return put(start, p - 1);
            }
            return true;
        }
        // Mixed group: whole stretches of ones and zeros by counting leading bits.
        std::uint32_t i = 0;
        while (i < 32) {
            const std::uint32_t rest = word << i;
            if (open) {
                const std::uint32_t ones = ~rest == 0 ? 32 - i : __builtin_clz(~rest);
                i += ones;
                if (i < 32) {
                    open = false;
                    if (!put(start, p + i - 1)) {
                        return false;
                    }
                }
            } else {
                if (rest == 0) {
                    break;
                }
                i += __builtin_clz(rest);
                open = true;
                start = p + i;
            }
        }
        return true;
    }

    std::uint32_t row_bytes_;
    std::uint32_t tail_mask_;
};
