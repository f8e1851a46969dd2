// Bit writer of the entropy coder. The pending bits live in the context as a left-aligned
// partial byte; a block loads them once, appends all its codes and stores them back.
#pragma once

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

class BitWriter {
public:
    explicit BitWriter(qvjpeg_info* info)
        : info_(info),
          count_(info->bit_count),
          pending_(count_ ? std::uint64_t{info->bit_byte} >> (8 - count_) : 0) {}

    // Appends the low `length` bits of `bits` (length at most 32), most significant first.
    void put(std::uint64_t bits, int length) {
        pending_ = (pending_ << length) | (bits & ((std::uint64_t{1} << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            count_ -= 8;
            emit(static_cast<int>((pending_ >> count_) & 0xFF));
        }
        pending_ &= (std::uint64_t{1} << count_) - 1;
    }

    // Writes the pending bits padded with 1 bits.
    void flush() {
        if (count_ == 0) return;
        const int pad = 8 - count_;
        emit(static_cast<int>(((pending_ << pad) | ((1u << pad) - 1)) & 0xFF));
        count_ = 0;
        pending_ = 0;
    }

    void store() {
        info_->bit_count = count_;
        info_->bit_byte = count_ ? static_cast<std::uint8_t>(pending_ << (8 - count_)) : 0;
    }

private:
    void emit(int byte) {
        if (!qvjpeg_put_char(info_, byte)) info_->block_status = kIoFailed;
        if (byte == 0xFF && !qvjpeg_put_char(info_, 0)) info_->block_status = kIoFailed;
    }

    qvjpeg_info* info_;
    int count_;
    std::uint64_t pending_;
};

}  // namespace qvjpeg
