// Bit reader of the entropy decoder. The state lives in the context; a reader keeps it in
// locals for the length of one block and writes it back when it goes out of scope.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// The table a selector names, once its look-up table is built; null otherwise.
inline const qvjpeg_huffman_info* decoding_table(const qvjpeg_huffman_info* infos, int count,
                                                 int index) {
    if (!infos || index < 0 || index >= count || !infos[index].lookup_table) return nullptr;
    return &infos[index];
}

inline const qvjpeg_huffman_info* dc_table(const qvjpeg_info* info, int component) {
    return decoding_table(info->dc_huffman_info, info->n_dc_huffman_info,
                          info->dc_huffman_info_index[component]);
}

inline const qvjpeg_huffman_info* ac_table(const qvjpeg_info* info, int component) {
    return decoding_table(info->ac_huffman_info, info->n_ac_huffman_info,
                          info->ac_huffman_info_index[component]);
}

// After the 2^W entries of a look-up table of width W of 8 or more, its allocation holds the
// fast table: for each kFastBits-bit prefix, what decoding a symbol there gives, as
// bits 0-3 the code length (0: decode it the full way), bits 4-7 the code length plus the
// symbol's magnitude bits (symbol mod 16) when they are within the prefix too (else 0),
// bits 8-15 the symbol and bits 16-31 the signed value of those magnitude bits; then one word
// that is 0 until the fast table has been filled, at its first use.
constexpr int kFastBits = 10;
constexpr std::uint32_t kFastEntries = 1u << kFastBits;
constexpr std::uint64_t kFastTableBytes = (kFastEntries + 1) * sizeof(std::uint32_t);

// Fills the zeroed fast table of a look-up table.
void fill_fast_table(const qvjpeg_huffman_info* huffman, std::uint32_t* fast);

// The fast table of a look-up table, filled on first use; null for widths below 8.
inline const std::uint32_t* fast_table(const qvjpeg_huffman_info* huffman, int width) {
    if (width < 8 || !huffman->lookup_table) return nullptr;
    auto* fast =
        reinterpret_cast<std::uint32_t*>(huffman->lookup_table + (std::uint64_t{1} << width));
    if (fast[kFastEntries] == 0) {
        fill_fast_table(huffman, fast);
        fast[kFastEntries] = 1;
    }
    return fast;
}

// The bits of a reader: held by value in the reader, handed by value to the refill and the
// long-code decoding, so that they stay in registers.
struct BitState {
    std::uint64_t buffer;
    int bits;
};

// At least n bits buffered from the context's input where it has them, else zero bits added;
// the block status of the context tells whether the block may go on.
BitState fill_bits(qvjpeg_info* info, BitState state, int n);

constexpr int kFillTarget = 48;  // bits buffered per refill when the data allows

// fill_bits() for a state of fewer than 16 bits where the input buffer holds eight bytes more
// and none of those the refill takes is 0xFF: the same bytes taken in one step. False, with
// nothing changed, otherwise.
inline bool fill_plain_bits(qvjpeg_info* info, BitState* state) {
    const std::uint64_t position = info->input_position;
    if (info->input_state <= 0 || position + 8 > info->input_length) return false;
    std::uint64_t word = 0;
    __builtin_memcpy(&word, info->input_buffer + position, sizeof(word));
    const int n = (kFillTarget - state->bits + 7) / 8;  // 5 or 6 bytes
    const std::uint64_t bytes = __builtin_bswap64(word) >> (64 - 8 * n);
    // A byte of 0xFF among them is a zero byte of the complement (the bytes above are 0xFF).
    const std::uint64_t complement = ~bytes;
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    if (((complement - kOnes) & ~complement & (kOnes << 7)) != 0) return false;
    state->buffer = (state->buffer << (8 * n)) | bytes;
    state->bits += 8 * n;
    info->last_byte = static_cast<std::uint8_t>(bytes);
    info->input_position = position + static_cast<std::uint64_t>(n);
    return true;
}

// At least n (1 to 16) bits in state: in one step where the bytes allow, else by fill_bits();
// false when the block has to stop (see block_status).
inline bool refill_bits(qvjpeg_info* info, BitState* state, int n) {
    if (state->bits < 16 && fill_plain_bits(info, state)) return info->block_status > 0;
    *state = fill_bits(info, *state, n);
    return info->block_status > 0;
}

// The signed value that the s (1 to 16) magnitude bits v stand for.
inline std::int32_t magnitude_value(std::uint32_t v, int s) {
    const auto value = static_cast<std::int32_t>(v);
    return value < (1 << (s - 1)) ? value - ((1 << s) - 1) : value;
}

// The symbol of a code longer than 8 bits (state.bits at least 16), with the bits left; a
// symbol of -1 when none matches.
struct LongSymbol {
    int symbol;
    int bits;
};
LongSymbol decode_long_symbol(const qvjpeg_huffman_info* huffman, BitState state);

class BitReader {
public:
    explicit BitReader(qvjpeg_info* info)
        : info_(info), buffer_(info->bit_buffer), bits_(info->bits_in_buffer) {}
    ~BitReader() {
        info_->bit_buffer = buffer_;
        info_->bits_in_buffer = bits_;
    }
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // At least n (1 to 16) bits ready; false when the block has to stop (see block_status).
    bool need(int n) { return bits_ >= n || fill(n); }

    std::uint32_t peek(int n) const {
        return static_cast<std::uint32_t>(buffer_ >> (bits_ - n)) & ((1u << n) - 1);
    }
    void drop(int n) { bits_ -= n; }
    std::uint32_t take(int n) {
        const std::uint32_t v = peek(n);
        bits_ -= n;
        return v;
    }

    // The next s bits (0 to 16) as the signed value they stand for.
    bool extended(int s, std::int32_t* value) {
        if (s == 0) {
            *value = 0;
            return true;
        }
        if (!need(s)) return false;
        *value = magnitude_value(take(s), s);
        return true;
    }

    // The next symbol of a table; false with the block status set when none can be decoded.
    bool symbol(const qvjpeg_huffman_info* huffman, int* value) {
        if (!need(16)) return false;
        const qvjpeg_huffman_lookup& e = huffman->lookup_table[peek(8)];
        if (e.length > 0 && e.length <= 8) {
            bits_ -= e.length;
            *value = e.value;
            return true;
        }
        // A prefix that begins no code is damaged data, not a zero symbol.
        if (e.length == 0) return corrupt();
        const LongSymbol decoded = decode_long_symbol(huffman, {buffer_, bits_});
        bits_ = decoded.bits;
        if (decoded.symbol < 0) return corrupt();
        *value = decoded.symbol;
        return true;
    }

    // symbol(), through the fast table where it has the code; `fast` is that table or null.
    bool fast_symbol(const qvjpeg_huffman_info* huffman, const std::uint32_t* fast, int* sym) {
        if (!need(16)) return false;
        const std::uint32_t e = fast ? fast[peek(kFastBits)] : 0;
        if ((e & 0xF) == 0) return symbol(huffman, sym);
        bits_ -= static_cast<int>(e & 0xF);
        *sym = static_cast<int>((e >> 8) & 0xFF);
        return true;
    }

    // symbol() and then extended() of its magnitude bits, in one step where the fast table
    // allows; `fast` is the table's fast table or null. The magnitude bits of a DC symbol are
    // the symbol itself, of an AC symbol its low four bits.
    template <bool Dc>
    inline __attribute__((always_inline)) bool symbol_and_value(const qvjpeg_huffman_info* huffman,
                                                                const std::uint32_t* fast, int* sym,
                                                                std::int32_t* value) {
        if (!need(16)) return false;
        const std::uint32_t e = fast ? fast[peek(kFastBits)] : 0;
        if ((e & 0xF) == 0) return symbol(huffman, sym) && extended(magnitude<Dc>(*sym), value);
        *sym = static_cast<int>((e >> 8) & 0xFF);
        if ((e & 0xF0) != 0 && (!Dc || *sym < 16)) {
            bits_ -= static_cast<int>((e >> 4) & 0xF);
            *value = static_cast<std::int32_t>(e) >> 16;
            return true;
        }
        bits_ -= static_cast<int>(e & 0xF);
        return extended(magnitude<Dc>(*sym), value);
    }

    bool corrupt() {
        info_->block_status = kCorrupt;
        return false;
    }

private:
    template <bool Dc>
    static int magnitude(int sym) {
        return Dc ? sym : sym & 15;
    }
    bool fill(int n) {
        BitState s{buffer_, bits_};
        const bool ok = refill_bits(info_, &s, n);
        buffer_ = s.buffer;
        bits_ = s.bits;
        return ok;
    }

    qvjpeg_info* info_;
    std::uint64_t buffer_;
    int bits_;
};

}  // namespace qvjpeg
