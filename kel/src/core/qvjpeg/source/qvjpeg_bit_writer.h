// Bit writer of the entropy coder. The pending bits live in the context as a left-aligned
// partial byte between blocks; a block loads them once, gathers its codes in a 64-bit word
// and hands whole bytes to the put callback, each 0xFF followed by a 0x00.
#pragma once

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

class BitWriter {
public:
    explicit BitWriter(qvjpeg_info* info)
        : info_(info),
          put_(info->put),
          handle_(info->handle),
          count_(info->bit_count),
          pending_(count_ ? std::uint64_t{info->bit_byte} >> (8 - count_) : 0) {}

    // Appends the low `length` bits of `bits` (length at most 32), most significant first.
    void put(std::uint64_t bits, int length) {
        pending_ = (pending_ << length) | (bits & mask(length));
        count_ += length;
        if (count_ >= 32) drain();
    }

    // Writes the pending bits, the last byte padded with 1 bits.
    void flush() {
        drain();
        if (count_ == 0) return;
        const int pad = 8 - count_;
        emit(static_cast<int>(((pending_ << pad) | mask(pad)) & 0xFF));
        count_ = 0;
        pending_ = 0;
    }

    // Leaves the bits of an unfinished byte in the context; a failed write marks the block.
    void store() {
        drain();
        info_->bit_count = count_;
        info_->bit_byte = count_ ? static_cast<std::uint8_t>(pending_ << (8 - count_)) : 0;
        if (failed_) info_->block_status = kIoFailed;
    }

private:
    static std::uint64_t mask(int length) { return (std::uint64_t{1} << length) - 1; }

    void drain() {
        while (count_ >= 8) {
            count_ -= 8;
            emit(static_cast<int>((pending_ >> count_) & 0xFF));
        }
        pending_ &= mask(count_);
    }

    void emit(int byte) {
        if (!put_(handle_, byte)) failed_ = true;
        if (byte == 0xFF && !put_(handle_, 0)) failed_ = true;
    }

    qvjpeg_info* info_;
    int (*put_)(void* handle, int byte);
    void* handle_;
    int count_;
    std::uint64_t pending_;
    bool failed_ = false;
};

}  // namespace qvjpeg
