#include "kel/src/core/QVCCITT/public/QVRLE.h"

#include <cstring>

void QVRLELine::reset() {
    read_index = 0;
    count = 0;
    QVRLE::reset();
}

bool QVRLELine::copy(QVRLELine& other) {
    if (other.count > capacity) {
        status = -2;
        return false;
    }
    read_index = other.read_index;
    count = other.count;
    std::memcpy(values, other.values, sizeof(std::uint32_t) * count);
    return true;
}

bool QVRLELine::append(std::uint32_t start, std::uint32_t end) {
    if (capacity - count < 2 || count > capacity) {
        status = -2;
        return false;
    }
    values[count] = start;
    values[count + 1] = end;
    count += 2;
    return true;
}

void qvrle_set_run(unsigned char* row, std::uint32_t start, std::uint32_t end) {
    const std::uint32_t a = start / 8;
    const std::uint32_t b = end / 8;
    const auto head = static_cast<unsigned char>(0xFFu >> (start % 8));
    const auto tail = static_cast<unsigned char>(0xFFu << (7 - end % 8));
    if (a == b) {
        row[a] |= static_cast<unsigned char>(head & tail);
        return;
    }
    row[a] |= head;
    std::memset(row + a + 1, 0xFF, b - a - 1);
    row[b] = tail;
}
