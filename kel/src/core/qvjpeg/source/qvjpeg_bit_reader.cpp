// The refilling and the codes longer than the look-up width of the entropy decoder's bit reader.
#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"

namespace qvjpeg {
namespace {

constexpr int kFillTarget = 48;  // bits buffered per refill when the data allows

// The next byte of the buffered input, or -1 when none is left.
int next_input_byte(qvjpeg_info* info) {
    if (info->input_position == info->input_length && !refill_input(info)) return -1;
    return info->input_buffer[info->input_position++];
}

}  // namespace

// Plain data bytes straight from the buffer, up to the first 0xFF or the buffer's end.
void BitReader::take_plain_bytes() {
    const std::uint8_t* buffer = info_->input_buffer;
    std::uint64_t position = info_->input_position;
    const std::uint64_t length = info_->input_length;
    const std::uint64_t first = position;
    while (bits_ < kFillTarget && position < length && buffer[position] != 0xFF) {
        buffer_ = (buffer_ << 8) | buffer[position++];
        bits_ += 8;
    }
    if (position != first) info_->last_byte = buffer[position - 1];
    info_->input_position = position;
}

bool BitReader::fill(int n) {
    if (info_->input_state > 0) take_plain_bytes();
    while (bits_ < kFillTarget && info_->input_state > 0) {
        int b = next_input_byte(info_);
        if (b < 0) break;
        if (b == 0xFF) {
            int m = 0;
            do {
                m = next_input_byte(info_);
            } while (m == 0xFF);
            if (m < 0) break;
            if (m != 0) {
                info_->found_marker = m;
                info_->input_state = kMarkerInData;
                break;
            }
        }
        buffer_ = (buffer_ << 8) | static_cast<std::uint64_t>(b);
        bits_ += 8;
        info_->last_byte = static_cast<std::uint8_t>(b);
    }
    if (bits_ < n) {
        // Past the data: zero bits, so that the last codes of a segment still decode.
        const int pad = 16 - bits_;
        buffer_ <<= pad;
        bits_ = 16;
        info_->pad_bits += pad;
        if (info_->pad_bits >= 16 && info_->block_status > 0)
            info_->block_status = info_->input_state > 0 ? -1 : info_->input_state;
    }
    return info_->block_status > 0;
}

bool BitReader::long_symbol(const qvjpeg_huffman_info* huffman, int* value) {
    std::int64_t code = take(8);
    for (int length = 9; length <= 16; ++length) {
        code = (code << 1) | take(1);
        if (code <= huffman->max_code[length - 1]) {
            const std::int64_t position =
                code + huffman->first_value_index[length - 1] - huffman->min_code[length - 1];
            if (position < 0 || position >= huffman->n_values) return corrupt();
            *value = huffman->value_table[position];
            return true;
        }
    }
    return corrupt();
}

}  // namespace qvjpeg
