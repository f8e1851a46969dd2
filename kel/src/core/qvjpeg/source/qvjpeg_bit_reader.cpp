// The refilling and the codes longer than the look-up width of the entropy decoder's bit reader.
#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"

namespace qvjpeg {
namespace {

// The next byte of the buffered input, or -1 when none is left.
int next_input_byte(qvjpeg_info* info) {
    if (info->input_position == info->input_length && !refill_input(info)) return -1;
    return info->input_buffer[info->input_position++];
}

// Plain data bytes straight from the buffer, up to the first 0xFF or the buffer's end.
BitState take_plain_bytes(qvjpeg_info* info, BitState state) {
    const std::uint8_t* buffer = info->input_buffer;
    std::uint64_t position = info->input_position;
    const std::uint64_t length = info->input_length;
    const std::uint64_t first = position;
    while (state.bits < kFillTarget && position < length && buffer[position] != 0xFF) {
        state.buffer = (state.buffer << 8) | buffer[position++];
        state.bits += 8;
    }
    if (position != first) info->last_byte = buffer[position - 1];
    info->input_position = position;
    return state;
}

}  // namespace

BitState fill_bits(qvjpeg_info* info, BitState state, int n) {
    if (info->input_state > 0) state = take_plain_bytes(info, state);
    while (state.bits < kFillTarget && info->input_state > 0) {
        int b = next_input_byte(info);
        if (b < 0) break;
        if (b == 0xFF) {
            int m = 0;
            do {
                m = next_input_byte(info);
            } while (m == 0xFF);
            if (m < 0) break;
            if (m != 0) {
                info->found_marker = m;
                info->input_state = kMarkerInData;
                break;
            }
        }
        state.buffer = (state.buffer << 8) | static_cast<std::uint64_t>(b);
        state.bits += 8;
        info->last_byte = static_cast<std::uint8_t>(b);
    }
    if (state.bits < n) {
        // Past the data: zero bits, so that the last codes of a segment still decode.
        const int pad = 16 - state.bits;
        state.buffer <<= pad;
        state.bits = 16;
        info->pad_bits += pad;
        if (info->pad_bits >= 16 && info->block_status > 0)
            info->block_status = info->input_state > 0 ? -1 : info->input_state;
    }
    return state;
}

LongSymbol decode_long_symbol(const qvjpeg_huffman_info* huffman, BitState state) {
    const auto take = [&state](int n) {
        state.bits -= n;
        return static_cast<std::int64_t>((state.buffer >> state.bits) & ((1u << n) - 1));
    };
    std::int64_t code = take(8);
    for (int length = 9; length <= 16; ++length) {
        code = (code << 1) | take(1);
        if (code <= huffman->max_code[length - 1]) {
            const std::int64_t position =
                code + huffman->first_value_index[length - 1] - huffman->min_code[length - 1];
            if (position < 0 || position >= huffman->n_values) break;
            return {huffman->value_table[position], state.bits};
        }
    }
    return {-1, state.bits};
}

}  // namespace qvjpeg
