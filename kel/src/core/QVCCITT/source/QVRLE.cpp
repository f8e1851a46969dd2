/*
 * Resets and copies run-list lines and paints a run of pixels into a packed row, where the highest
 * bit of a byte is the leftmost pixel.
 */
#include "kel/src/core/QVCCITT/public/QVRLE.h"

#include <cstring>

void QVRLELine::reset() {
    read_index = 0;
    count = 0;
    QVRLE::reset();
}

bool QVRLELine::copy(QVRLELine& other) {
    // Checked before any change, so a refused copy leaves the old values and count in place.
    if (other.count > capacity) {
        status = -2;
        return false;
    }
    read_index = other.read_index;
    count = other.count;
    std::memcpy(values, other.values, sizeof(std::uint32_t) * count);
    return true;
}

void qvrle_set_run(unsigned char* row, std::uint32_t start, std::uint32_t end) {
    const std::uint32_t a = start / 8;
    const std::uint32_t b = end / 8;
    // Both ends are inclusive. A run from 3 to 12 gives head 0x1F for byte 0 and tail 0xF8 for
    // byte 1.
    const auto head = static_cast<unsigned char>(0xFFu >> (start % 8));
    const auto tail = static_cast<unsigned char>(0xFFu << (7 - end % 8));
    if (a == b) {
        row[a] |= static_cast<unsigned char>(head & tail);
        return;
    }
    row[a] |= head;
    // Most runs span a few bytes: whole words, not a library call per run.
    unsigned char* p = row + a + 1;
    unsigned char* const last_byte = row + b;
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    for (; last_byte - p >= 8; p += 8) {
        std::memcpy(p, &ones, 8);
    }
    for (; p < last_byte; ++p) {
        *p = 0xFF;
    }
    row[b] = tail;
}
