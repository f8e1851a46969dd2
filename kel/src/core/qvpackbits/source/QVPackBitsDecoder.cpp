/*
 * Expands a PackBits stream one row per decode() call. What a block holds beyond the row end waits
 * in the carry buffer and is used up first by the next call, so rows must be decoded in stream
 * order. A failure sticks in the status, and further calls are refused.
 */
#include "kel/src/core/qvpackbits/public/QVPackBitsDecoder.h"

#include <algorithm>
#include <cstring>

QVPackBitsDecoder::QVPackBitsDecoder(DataInStream* stream, std::uint32_t row_bytes)
    : row_bytes_(row_bytes), stream_(stream) {
    if (stream == nullptr || row_bytes == 0) {
        status = -1;
    }
}

void QVPackBitsDecoder::reset() {
    carry_index_ = 0;
    carry_count_ = 0;
    QVPackBitsBase::reset();
}

bool QVPackBitsDecoder::fill_from_carry(unsigned char* row, std::uint32_t& produced) {
    const std::uint32_t n =
        std::min<std::uint32_t>(carry_count_ - carry_index_, row_bytes_ - produced);
    std::memcpy(row + produced, carry_ + carry_index_, n);
    carry_index_ = static_cast<std::uint8_t>(carry_index_ + n);
    produced += n;
    return produced == row_bytes_;
}

bool QVPackBitsDecoder::decode(unsigned char* row) {
    if (status != 1) {
        // This replaces the earlier code, so the cause of a failure must be read before decode()
        // is called again.
        status = -10;
        return false;
    }
    if (row == nullptr) {
        status = -1;
        return false;
    }
    std::uint32_t produced = 0;
    if (carry_index_ < carry_count_ && fill_from_carry(row, produced)) {
        return true;
    }
    carry_index_ = 0;
    carry_count_ = 0;
    while (produced < row_bytes_) {
        unsigned char header = 0;
        if (!stream_->get(header)) {
            status = -2;
            return false;
        }
        const auto h = static_cast<signed char>(header);
        if (h == -128) {
            continue;
        }
        // Header 0x02 means 3 literal bytes; 0xFE is -2 and means 3 copies of the next byte.
        const std::uint32_t count = h >= 0 ? h + 1u : 1u - h;
        const std::uint32_t here = std::min(count, row_bytes_ - produced);
        // At most 127, as a block has up to 128 bytes and at least one goes into the row. It is
        // above 0 only when the row is full, which ends the loop.
        const std::uint32_t rest = count - here;
        if (h >= 0) {
            if (!stream_->get(row + produced, here) || (rest > 0 && !stream_->get(carry_, rest))) {
                status = -2;
                return false;
            }
        } else {
            unsigned char value = 0;
            if (!stream_->get(value)) {
                status = -2;
                return false;
            }
            std::memset(row + produced, value, here);
            std::memset(carry_, value, rest);
        }
        produced += here;
        carry_count_ = static_cast<std::uint8_t>(rest);
    }
    return true;
}
