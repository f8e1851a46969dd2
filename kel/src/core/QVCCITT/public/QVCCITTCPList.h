#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVRLE.h"

// The changing pixels of a reference line held as black runs: a white-to-black change at a
// run's first pixel, a black-to-white change at its last + 1. An empty run (last + 1 == first,
// also at 0) and two touching runs are changes too, as the coder of the line counted them.
// Searches resume at the cursor of the previous one, so a line costs steps in proportion to
// its runs.
class QVCCITTCPList : public QVRLELine {
public:
    QVCCITTCPList(std::uint32_t* reference, std::uint32_t capacity, std::uint32_t width)
        : QVRLELine(reference, capacity), width(width) {}

    // The smallest run start above a0, or width; cursor on that run.
    std::uint32_t search_next_black_cp(std::int64_t a0) {
        std::uint32_t i = step_back_from_end(cursor);
        while (i > 0 && std::int64_t{values[2 * (i - 1)]} > a0) {
            --i;
        }
        while (values[2 * i] != qvrle_eol && std::int64_t{values[2 * i]} <= a0) {
            ++i;
        }
        cursor = i;
        if (values[2 * i] == qvrle_eol) {
            cached_end = width;
            return width;
        }
        cached_end = values[2 * i + 1];
        return values[2 * i];
    }

    // The smallest run end + 1 above a0, or width; cursor after that run.
    std::uint32_t search_next_white_cp(std::int64_t a0) {
        std::uint32_t i = step_back_from_end(cursor);
        while (i > 0 && end_after(i - 1) > a0) {
            --i;
        }
        while (values[2 * i] != qvrle_eol && end_after(i) <= a0) {
            ++i;
        }
        if (values[2 * i] == qvrle_eol) {
            cursor = i;
            cached_end = width;
            return width;
        }
        cursor = i + 1;
        cached_end = values[2 * i + 1];
        return cached_end + 1u;
    }

    // After search_next_black_cp found b1: b2, the end + 1 of that run (width when none);
    // the cursor moves past it.
    std::uint32_t white_cp_after_black() {
        if (values[2 * cursor] == qvrle_eol) {
            return width;
        }
        ++cursor;
        return cached_end + 1u;
    }
    // After search_next_white_cp found b1: b2, the start of the run after it (width when none).
    std::uint32_t black_cp_after_white() const {
        return values[2 * cursor] == qvrle_eol ? width : values[2 * cursor];
    }

    std::uint32_t cursor = 0;
    std::uint32_t cached_end = 0;
    std::uint32_t width;

private:
    // The run's last + 1 in 32 bits, so that an empty run at 0 ends at 0.
    std::int64_t end_after(std::uint32_t i) const {
        return static_cast<std::uint32_t>(values[2 * i + 1] + 1u);
    }
    std::uint32_t step_back_from_end(std::uint32_t i) const {
        return i > 0 && values[2 * i] == qvrle_eol ? i - 1 : i;
    }
};
