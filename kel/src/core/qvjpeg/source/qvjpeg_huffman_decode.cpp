// Huffman decoding of sequential scans: look-up tables, set-up and reset of the entropy
// decoder.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {
namespace {

constexpr int kMaxLookupWidth = 15;

bool place_code(qvjpeg_huffman_lookup* table, const qvjpeg_huffman_info* huffman, int value,
                int width) {
    const qvjpeg_huffman_code& code = huffman->code_table[value];
    const int length = code.length;
    if (length <= 0) return true;
    const std::uint64_t size = std::uint64_t{1} << width;
    const std::uint64_t index =
        length > width ? code.code >> (length - width) : code.code << (width - length);
    if (index >= size || length > 16) return false;
    const std::int64_t position = static_cast<std::int64_t>(code.code) +
                                  huffman->first_value_index[length - 1] -
                                  huffman->min_code[length - 1];
    if (position < 0 || position >= huffman->n_values) return false;
    table[index] = {length, huffman->value_table[position]};
    return true;
}

// Codes shorter than the width fill every entry their prefix begins.
void spread_short_codes(qvjpeg_huffman_lookup* table, int width) {
    std::int32_t length = 0, value = 0;
    std::uint64_t at = 0;
    const std::uint64_t size = std::uint64_t{1} << width;
    for (std::uint64_t i = 0; i < size; ++i) {
        qvjpeg_huffman_lookup& e = table[i];
        if (e.length >= 1 && e.length < width) {
            length = e.length;
            value = e.value;
            at = i;
        } else if (e.length == 0 && length > 0) {
            const std::uint64_t mask = (std::uint64_t{1} << (width - length)) - 1;
            if ((i & ~mask) == at) e = {length, value};
        }
    }
}

constexpr int kSuffixBits = kFastBits - 8;

// The signed value of the s magnitude bits v (T.81's EXTEND): below 2^(s-1) they stand for
// v - (2^s - 1). Without a comparison, which the fuzz build would trace at every entry.
std::int32_t extended_value(std::int32_t v, int s) {
    return v - ((~(v << 1) >> s) & 1) * ((1 << s) - 1);
}

// The fast entry of a code of `length` bits (at most kFastBits) for `symbol` at the prefix
// `index`: with the value of the symbol's magnitude bits when they lie within the prefix too.
std::uint32_t fast_entry(std::uint32_t index, int length, int symbol) {
    std::uint32_t entry =
        static_cast<std::uint32_t>(length) | static_cast<std::uint32_t>(symbol) << 8;
    const int s = symbol & 15;
    if (length + s > kFastBits) return entry;
    const std::int32_t v =
        static_cast<std::int32_t>((index >> (kFastBits - length - s)) & ((1u << s) - 1));
    return entry | static_cast<std::uint32_t>(length + s) << 4 |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(extended_value(v, s))) << 16;
}

// The entries of the prefixes from `first` on that share the 8-bit prefix of a code of
// `length` bits (1 to 8), one decision for all of them.
void fill_short_code(std::uint32_t* out, std::uint32_t first, int length, int symbol) {
    const int s = symbol & 15, total = length + s;
    const std::uint32_t entry =
        static_cast<std::uint32_t>(length) | static_cast<std::uint32_t>(symbol) << 8;
    if (total > kFastBits) {
        for (std::uint32_t j = 0; j < (1u << kSuffixBits); ++j) out[j] = entry;
        return;
    }
    for (std::uint32_t j = 0; j < (1u << kSuffixBits); ++j) {
        const std::int32_t v =
            static_cast<std::int32_t>(((first + j) >> (kFastBits - total)) & ((1u << s) - 1));
        out[j] = entry | static_cast<std::uint32_t>(total) << 4 |
                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(extended_value(v, s)))
                     << 16;
    }
}

// The code of 9 to kFastBits bits that begins the prefix `index`, as the bit reader's long
// decoding finds it; 0 when it needs more bits or meets damaged data (the full decoding then
// handles the prefix).
std::uint32_t long_fast_entry(const qvjpeg_huffman_info* huffman, std::uint32_t index) {
    std::int64_t code = index >> kSuffixBits;
    for (int l = 9; l <= kFastBits; ++l) {
        code = (code << 1) | ((index >> (kFastBits - l)) & 1);
        if (code > huffman->max_code[l - 1]) continue;
        const std::int64_t position =
            code + huffman->first_value_index[l - 1] - huffman->min_code[l - 1];
        if (position < 0 || position >= huffman->n_values) return 0;
        return fast_entry(index, l, huffman->value_table[position]);
    }
    return 0;
}

int build_tables(qvjpeg_info* info) {
    for (int i = 0; i < info->n_dc_huffman_info && info->dc_huffman_info; ++i) {
        if (!info->dc_huffman_info[i].code_table) continue;
        const int r = _makeDecodeLUT(info, &info->dc_huffman_info[i], info->lookup_width);
        if (r != kOk) return r;
    }
    for (int i = info->n_ac_huffman_info; i-- > 0 && info->ac_huffman_info;) {
        if (!info->ac_huffman_info[i].code_table) continue;
        const int r = _makeDecodeLUT(info, &info->ac_huffman_info[i], info->lookup_width);
        if (r != kOk) return r;
    }
    return kOk;
}

qvjpeg_block_status_func block_decoder_for_scan(const qvjpeg_info* info) {
    if (info->frame_marker != kProgressiveMarker) return _huffmanDecode1Block;
    const bool dc = scan_ss(info) == 0, first = scan_ah(info) == 0;
    if (dc) return first ? _huffmanDecodeDCProgressiveFirst : _huffmanDecodeDCProgressiveAddBit;
    return first ? _huffmanDecodeACProgressiveFirst : _huffmanDecodeACProgressiveAddBit;
}

}  // namespace

// What the bit reader's symbol decoding makes of each kFastBits-bit prefix (with 16 bits or
// more buffered), from the 8-bit look-up table.
void fill_fast_table(const qvjpeg_huffman_info* huffman, std::uint32_t* fast) {
    for (std::uint32_t prefix = 0; prefix < 256; ++prefix) {
        const qvjpeg_huffman_lookup& e = huffman->lookup_table[prefix];
        if (e.length == 0) continue;
        const std::uint32_t first = prefix << kSuffixBits;
        if (e.length > 0 && e.length <= 8) {
            fill_short_code(fast + first, first, e.length, e.value);
            continue;
        }
        for (std::uint32_t j = 0; j < (1u << kSuffixBits); ++j)
            fast[first + j] = long_fast_entry(huffman, first + j);
    }
}

int _makeDecodeLUT(qvjpeg_info* info, qvjpeg_huffman_info* huffman, int width) {
    qvjpeg_free(info, huffman->lookup_table);
    huffman->lookup_table = nullptr;
    if (width < 1 || width > kMaxLookupWidth) return kCorrupt;
    const std::uint64_t entries = std::uint64_t{1} << width;
    auto* table = static_cast<qvjpeg_huffman_lookup*>(qvjpeg_calloc(
        info, 1, entries * sizeof(qvjpeg_huffman_lookup) + kFastTableBytes));
    if (!table) return kNoMemory;
    huffman->lookup_table = table;
    for (int v = 0; v < huffman->symbol_space; ++v) {
        if (!place_code(table, huffman, v, width)) return kCorrupt;
    }
    spread_short_codes(table, width);
    return kOk;
}

int _initDecodeHuffman(qvjpeg_info* info, int width) {
    info->zigzag = _getZigzagTable();
    if (info->frame_marker == kLosslessMarker) return initDecodeHuffmanForLossless(info);
    info->input_rst_func = _inJIFRST;
    info->skip_rst_func = skip_one_rst;
    info->huffman_reset_func = _resetHuffmanDecode;
    info->lookup_width = width;
    info->input_buffer = static_cast<std::uint8_t*>(qvjpeg_malloc(info, kInputBufferSize));
    if (!info->input_buffer) return kNoMemory;
    info->input_length = info->input_position = 0;
    return info->huffman_reset_func(info);
}

int _resetHuffmanDecode(qvjpeg_info* info) {
    info->last_byte = 0;
    info->input_state = 1;
    info->bit_buffer = 0;
    info->bits_in_buffer = 0;
    info->pad_bits = 0;
    std::memset(info->pre_dc_value, 0, sizeof(info->pre_dc_value));
    info->block_status = kOk;
    info->eob_run = 0;
    info->huffman_decode_func = block_decoder_for_scan(info);
    if (!info->huffman_tables_present) return kOk;
    const int r = build_tables(info);
    if (r != kOk) return r;
    info->huffman_tables_present = 0;
    return kOk;
}

void _termDecodeHuffman(qvjpeg_info* info) {
    if (!info->huffman_borrowed) {
        _destroyHuffmanInfos(info);
        info->dc_huffman_info = info->ac_huffman_info = nullptr;
        info->n_dc_huffman_info = info->n_ac_huffman_info = 0;
    }
    if (info->frame_marker == kLosslessMarker) termDecodeHuffmanForLossless(info);
    qvjpeg_free(info, info->input_buffer);
    info->input_buffer = nullptr;
}

}  // namespace qvjpeg
