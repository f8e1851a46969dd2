// Bit writer of the entropy coder. The pending bits live in the context as a left-aligned
// partial byte between blocks; a block loads them once and gathers its codes in a 64-bit word.
// Whole bytes, each 0xFF followed by a 0x00, collect in the encoder state's output buffer,
// which goes to the write callback in one piece when a block might not fit and at every flush.
#pragma once

#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// The baseline encoder's state (`encoder_info`): coded bytes not yet written.
struct EntropyOutput {
    std::uint64_t used;
    std::uint8_t bytes[8192];
};

// Room one block may take: 64 codes of at most 32 bits, every byte stuffed, and the ZRL codes.
constexpr std::uint64_t kBlockBytesBound = 640;

inline EntropyOutput* entropy_output(qvjpeg_info* info) {
    return static_cast<EntropyOutput*>(info->encoder_info);
}

// Hands the buffered bytes to the write callback; false when it took fewer. The buffer is
// empty afterwards either way.
inline bool write_entropy_output(qvjpeg_info* info) {
    EntropyOutput* out = entropy_output(info);
    const std::uint64_t n = out->used;
    out->used = 0;
    return n == 0 || qvjpeg_write(info, out->bytes, n) == static_cast<std::int64_t>(n);
}

class BitWriter {
public:
    // Makes room for `room` bytes first, writing out what is buffered when needed.
    BitWriter(qvjpeg_info* info, std::uint64_t room)
        : info_(info),
          out_(entropy_output(info)),
          count_(info->bit_count),
          pending_(count_ ? std::uint64_t{info->bit_byte} >> (8 - count_) : 0) {
        if (out_->used + room > sizeof(out_->bytes) && !write_entropy_output(info)) failed_ = true;
        next_ = out_->bytes + out_->used;
    }

    // Appends the low `length` bits of `bits` (length at most 32), most significant first.
    void put(std::uint64_t bits, int length) {
        pending_ = (pending_ << length) | (bits & mask(length));
        count_ += length;
        if (count_ >= 32) drain_word();
    }

    // Writes the pending bits, the last byte padded with 1 bits, and then the whole buffer.
    void flush() {
        drain_bytes();
        if (count_ != 0) {
            const int pad = 8 - count_;
            emit(static_cast<std::uint8_t>((pending_ << pad) | mask(pad)));
            count_ = 0;
        }
        out_->used = static_cast<std::uint64_t>(next_ - out_->bytes);
        if (!write_entropy_output(info_)) failed_ = true;
        next_ = out_->bytes;
    }

    // Leaves the bits of an unfinished byte in the context; a failed write marks the block.
    void store() {
        drain_bytes();
        out_->used = static_cast<std::uint64_t>(next_ - out_->bytes);
        info_->bit_count = count_;
        info_->bit_byte = count_ ? static_cast<std::uint8_t>(pending_ << (8 - count_)) : 0;
        if (failed_) info_->block_status = kIoFailed;
    }

private:
    static std::uint64_t mask(int length) { return (std::uint64_t{1} << length) - 1; }

    // The oldest 32 pending bits as four bytes; only a word with an 0xFF byte goes byte by byte.
    void drain_word() {
        count_ -= 32;
        const auto word = static_cast<std::uint32_t>(pending_ >> count_);
        const std::uint32_t inverted = ~word;
        if (((inverted - 0x01010101u) & word & 0x80808080u) == 0) {
            const std::uint32_t big_endian = __builtin_bswap32(word);
            std::memcpy(next_, &big_endian, 4);
            next_ += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8) emit(static_cast<std::uint8_t>(word >> shift));
    }

    void drain_bytes() {
        while (count_ >= 8) {
            count_ -= 8;
            emit(static_cast<std::uint8_t>(pending_ >> count_));
        }
    }

    void emit(std::uint8_t byte) {
        *next_++ = byte;
        if (byte == 0xFF) *next_++ = 0;
    }

    qvjpeg_info* info_;
    EntropyOutput* out_;
    std::uint8_t* next_;
    int count_;
    std::uint64_t pending_;
    bool failed_ = false;
};

}  // namespace qvjpeg
