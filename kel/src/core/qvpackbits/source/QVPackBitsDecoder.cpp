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

void QVPackBitsDecoder::decode_in_place(unsigned char* row, std::uint32_t& produced) {
    const unsigned char* bytes = nullptr;
    const std::size_t available = stream_->available(bytes);
    if (available < 129) {
        return;
    }
    // Below `last` a header and its whole block (at most 129 bytes) are at hand.
    const unsigned char* p = bytes;
    const unsigned char* const last = bytes + available - 128;
    unsigned char* out = row + produced;
    unsigned char* const row_end = row + row_bytes_;
    while (out < row_end && p < last) {
        const auto h = static_cast<signed char>(*p++);
        if (h >= 0) {
            const std::size_t count = static_cast<std::size_t>(h) + 1;
            const std::size_t here = std::min<std::size_t>(count, row_end - out);
            std::memcpy(out, p, here);
            if (here < count) {
                carry_count_ = static_cast<std::uint8_t>(count - here);
                std::memcpy(carry_, p + here, carry_count_);
            }
            p += count;
            out += here;
        } else if (h != -128) {
            const std::size_t count = 1 - static_cast<std::ptrdiff_t>(h);
            const std::size_t here = std::min<std::size_t>(count, row_end - out);
            const unsigned char value = *p++;
            for (std::size_t k = 0; k < here; ++k) {
                out[k] = value;
            }
            if (here < count) {
                carry_count_ = static_cast<std::uint8_t>(count - here);
                std::memset(carry_, value, carry_count_);
            }
            out += here;
        }
    }
    produced = static_cast<std::uint32_t>(out - row);
    stream_->consume(static_cast<std::size_t>(p - bytes));
}

bool QVPackBitsDecoder::decode_block(unsigned char* row, std::uint32_t& produced) {
    unsigned char header = 0;
    if (!stream_->get(header)) {
        return false;
    }
    const auto h = static_cast<signed char>(header);
    if (h == -128) {
        return true;
    }
    const std::uint32_t count = h >= 0 ? h + 1u : 1u - h;
    const std::uint32_t here = std::min(count, row_bytes_ - produced);
    const std::uint32_t rest = count - here;
    if (h >= 0) {
        if (!stream_->get(row + produced, here) || (rest > 0 && !stream_->get(carry_, rest))) {
            return false;
        }
    } else {
        unsigned char value = 0;
        if (!stream_->get(value)) {
            return false;
        }
        std::memset(row + produced, value, here);
        std::memset(carry_, value, rest);
    }
    produced += here;
    carry_count_ = static_cast<std::uint8_t>(rest);
    return true;
}

bool QVPackBitsDecoder::decode(unsigned char* row) {
    if (status != 1) {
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
        decode_in_place(row, produced);
        if (produced < row_bytes_ && !decode_block(row, produced)) {
            status = -2;
            return false;
        }
    }
    return true;
}
