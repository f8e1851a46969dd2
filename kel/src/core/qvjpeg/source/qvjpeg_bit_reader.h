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
        const std::int32_t v = static_cast<std::int32_t>(take(s));
        *value = v < (1 << (s - 1)) ? v - ((1 << s) - 1) : v;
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
        return long_symbol(huffman, value);
    }

    bool corrupt() {
        info_->block_status = kCorrupt;
        return false;
    }

private:
    bool fill(int n);
    void take_plain_bytes();
    bool long_symbol(const qvjpeg_huffman_info* huffman, int* value);

    qvjpeg_info* info_;
    std::uint64_t buffer_;
    int bits_;
};

}  // namespace qvjpeg
