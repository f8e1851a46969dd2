#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"

// The codes of one line gathered in a word and a block of bytes, so that the sink sees a few
// large writes instead of one a code. Begins with the writer's partial byte; finish() writes
// the whole bytes and leaves the rest in the writer as its partial byte again. A refused byte
// shows at finish(), which then writes nothing more; taken() tells how many the sink took.
class QVCCITTBufferedBits {
public:
    explicit QVCCITTBufferedBits(QVCCITTEncoder::BitsPuttableBuffer& bits)
        : bits_(bits), word_(bits.pending >> (8 - bits.count)), count_(bits.count) {}
    QVCCITTBufferedBits(const QVCCITTBufferedBits&) = delete;
    QVCCITTBufferedBits& operator=(const QVCCITTBufferedBits&) = delete;

    // The low n (<= 32) bits of value, most significant first. Only the low count_ bits of the
    // word are pending; what lies above them has been stored.
    [[gnu::always_inline]] void put(std::uint32_t n, std::uint32_t value) {
        word_ = word_ << n | (value & ((std::uint64_t{1} << n) - 1));
        count_ += static_cast<std::int32_t>(n);
        if (count_ >= 32) {
            count_ -= 32;
            const std::uint32_t high =
                __builtin_bswap32(static_cast<std::uint32_t>(word_ >> count_));
            std::memcpy(bytes_ + used_, &high, 4);
            used_ += 4;
            if (used_ > sizeof(bytes_) - 4) {
                write_block();
            }
        }
    }

    // False when the sink refused a byte of the line.
    bool finish() {
        while (count_ >= 8) {
            count_ -= 8;
            bytes_[used_++] = static_cast<unsigned char>(word_ >> count_);
        }
        write_block();
        if (refused_) {
            return false;
        }
        bits_.pending = static_cast<std::uint8_t>(word_ << (8 - count_));
        bits_.count = count_;
        return true;
    }
    std::size_t taken() const { return taken_; }

private:
    void write_block() {
        if (!refused_ && used_ != 0) {
            const std::size_t taken = bits_.stream->write(bytes_, used_);
            taken_ += taken;
            refused_ = taken != used_;
        }
        used_ = 0;
    }

    QVCCITTEncoder::BitsPuttableBuffer& bits_;
    std::uint64_t word_;
    std::int32_t count_;
    std::size_t used_ = 0;
    std::size_t taken_ = 0;
    bool refused_ = false;
    unsigned char bytes_[512];
};
