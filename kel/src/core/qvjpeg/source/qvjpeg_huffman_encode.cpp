// Baseline Huffman coding of quantised blocks with the standard tables.
#include <bit>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_bit_writer.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {

// Codes quantised blocks as Huffman bits: set-up expands the constant tables into code tables, and
// coding looks them up by symbol. _initEncodeHuffman builds the held infos, lists them for the
// table headers and shares them with the DC and AC arrays that _huffmanEncode1Block reads, so it
// has to run before a block is coded. DC values are coded as differences from pre_dc_value, state
// that carries over from block to block until _forceOutHuffmanCode flushes the bits and zeroes it.
// _termEncodeHuffman releases the arrays and the held infos; lossless frames branch off to their
// own set-up and termination.
const std::uint8_t _defaultLengthTableForDCBrightness[16] = {0, 1, 5, 1, 1, 1, 1, 1,
                                                             1, 0, 0, 0, 0, 0, 0, 0};
const std::uint8_t _defaultValueTableForDCBrightness[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::uint8_t _defaultLengthTableForDCColor[16] = {0, 3, 1, 1, 1, 1, 1, 1,
                                                        1, 1, 1, 0, 0, 0, 0, 0};
const std::uint8_t _defaultValueTableForDCColor[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Entry i counts the codes of i + 1 bits. The counts add up to the 162 values of the table that
// follows, 125 of them (0x7d) with 16-bit codes, so the two tables have to change together.
const std::uint8_t _defaultLengthTableForACBrightness[16] = {0, 2, 1, 3, 3, 2, 4, 3,
                                                             5, 5, 4, 4, 0, 0, 1, 0x7d};
// Listed in order of code length. The high four bits of a value are the run of zeros before a
// coefficient, the low four its magnitude category; 0x00 ends the block and 0xf0 stands for
// sixteen zeros.
const std::uint8_t _defaultValueTableForACBrightness[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const std::uint8_t _defaultLengthTableForACColor[16] = {0, 2, 1, 2, 4, 4, 3, 4,
                                                        7, 5, 4, 4, 0, 1, 2, 0x77};
const std::uint8_t _defaultValueTableForACColor[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

namespace {

// One symbol for each category from 0 to 16 that magnitude_category can return.
constexpr int kDcSymbols = 17;
constexpr int kAcSymbols = 256;

// Held infos: 0 DC luminance, 1 DC chrominance, 2 AC luminance, 3 AC chrominance.
struct ListedTable {
    int held;
    bool dc;
    const std::uint8_t* counts;
    const std::uint8_t* values;
};

// The luminance pair comes first, so that a count of 2 takes just what an image without colour
// difference needs. The position here is the place in the dht_ arrays; `held` is the separate
// index into default_huffman_info.
constexpr ListedTable kTableList[4] = {
    {0, true, _defaultLengthTableForDCBrightness, _defaultValueTableForDCBrightness},
    {2, false, _defaultLengthTableForACBrightness, _defaultValueTableForACBrightness},
    {1, true, _defaultLengthTableForDCColor, _defaultValueTableForDCColor},
    {3, false, _defaultLengthTableForACColor, _defaultValueTableForACColor}};

// Zeroing after the release leaves no old pointers behind, which matters because set-up, a failed
// build and termination all come through here.
void destroy_held_infos(qvjpeg_info* info) {
    for (auto& held : info->default_huffman_info) {
        _destroyHuffmanInfo(info, &held);
        std::memset(&held, 0, sizeof(held));
    }
}

int build_table_list(qvjpeg_info* info) {
    const int count = info->color_difference ? 4 : 2;
    for (int j = 0; j < count; ++j) {
        const ListedTable& listed = kTableList[j];
        qvjpeg_huffman_info* held = &info->default_huffman_info[listed.held];
        const int made = _makeHuffmanInfo(info, held, listed.counts, listed.values,
                                          listed.dc ? kDcSymbols : kAcSymbols);
        // A negative result is a failure. The entries listed so far point into the held infos, so
        // the list is emptied together with them.
        if (made < 0) {
            destroy_held_infos(info);
            info->dht_num = 0;
            return made;
        }
        info->dht_is_dc[j] = listed.dc ? 1 : 0;
        // The list borrows the tables of the held info and is valid only as long as that info is.
        info->dht_length_table[j] = held->length_table;
        info->dht_value_table[j] = held->value_table;
    }
    info->dht_num = count;
    return kOk;
}

// Copies the held infos by value, so both copies point to the same tables. The held infos stay the
// owners; the two arrays own nothing but their own memory.
int share_infos(qvjpeg_info* info) {
    info->dc_huffman_info =
        static_cast<qvjpeg_huffman_info*>(qvjpeg_calloc(info, 2, sizeof(qvjpeg_huffman_info)));
    info->ac_huffman_info =
        static_cast<qvjpeg_huffman_info*>(qvjpeg_calloc(info, 2, sizeof(qvjpeg_huffman_info)));
    if (!info->dc_huffman_info || !info->ac_huffman_info) return kNoMemory;
    const bool chroma = info->color_difference != 0;
    info->dc_huffman_info[0] = info->default_huffman_info[0];
    info->ac_huffman_info[0] = info->default_huffman_info[2];
    if (chroma) {
        info->dc_huffman_info[1] = info->default_huffman_info[1];
        info->ac_huffman_info[1] = info->default_huffman_info[3];
    }
    info->n_dc_huffman_info = info->n_ac_huffman_info = chroma ? 2 : 1;
    for (int c = 0; c < 4; ++c) {
        // Only components 1 and 2 use the chrominance tables; a fourth component (index 3) goes
        // back to the luminance ones.
        const int t = chroma && (c == 1 || c == 2) ? 1 : 0;
        info->dc_huffman_info_index[c] = info->ac_huffman_info_index[c] = t;
    }
    info->huffman_reset_func = _forceOutHuffmanCode;
    info->huffman_encode_func = _huffmanEncode1Block;
    return kOk;
}

// For each row g of the block and each byte of its flags, the same flags at zig-zag positions.
struct ZigzagBits {
    std::uint64_t bits[8][256];
    constexpr ZigzagBits() : bits() {
        int position[64] = {};
        // Inverts the order: kZigzagOrder gives the natural index at a zig-zag position, while the
        // flags need the position of a natural index. Natural index 8 (row 1, column 0) is at
        // position 2, so bits[1][0x01] is 1 << 2.
        for (int k = 0; k < 64; ++k) position[kZigzagOrder[k]] = k;
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8; ++i)
                    if (b & (1 << i)) bits[g][b] |= std::uint64_t{1} << position[8 * g + i];
    }
};
constexpr ZigzagBits kZigzagBits;

// Eight look-ups replace a test of 64 flags. Each natural index has its own zig-zag position, so
// the parts can simply be ORed.
std::uint64_t zigzag_mask(std::uint64_t natural) {
    std::uint64_t mask = 0;
    for (int g = 0; g < 8; ++g) mask |= kZigzagBits.bits[g][(natural >> (8 * g)) & 0xFF];
    return mask;
}

inline int magnitude_category(std::int32_t d) {
    // Negating in 64 bits keeps the smallest 32-bit value from overflowing. For -5 the magnitude
    // is 5, which gives category 3; 0 gives category 0.
    const std::uint32_t m = d < 0 ? static_cast<std::uint32_t>(-std::int64_t{d}) : d;
    const int bits = std::bit_width(m);
    return bits > 16 ? 16 : bits;
}

// The code of a symbol followed by the s extra bits of d (d - 1 when negative).
inline void put_value(BitWriter& out, const qvjpeg_huffman_code& code, std::int32_t d, int s) {
    // With d = -5 and s = 3, d - 1 = -6 has the low bits 010, which the decoder's extended_value
    // turns back into 2 - 7 = -5. For s = 0 the mask is 0 and no extra bits follow.
    const std::uint64_t extra =
        static_cast<std::uint32_t>(d < 0 ? d - 1 : d) & ((std::uint64_t{1} << s) - 1);
    out.put((code.code << s) | extra, code.length + s);
}

}  // namespace

int _initEncodeHuffman(qvjpeg_info* info) {
    info->bit_byte = 0;
    info->bit_count = 0;
    info->zigzag = _getZigzagTable();
    destroy_held_infos(info);
    // Lossless frames leave here, before the baseline tables are built.
    if (info->frame_marker == kLosslessMarker) return initEncodeHuffmanForLossless(info);
    const int built = build_table_list(info);
    if (built != kOk) return built;
    const int shared = share_infos(info);
    if (shared != kOk) return shared;
    for (auto& dc : info->pre_dc_value) dc = 0;
    return kOk;
}

int _huffmanEncode1Block(qvjpeg_info* info, qvjpeg_block* block, int component) {
    info->block_status = kOk;
    const qvjpeg_huffman_code* dc_codes =
        info->dc_huffman_info[info->dc_huffman_info_index[component]].code_table;
    const qvjpeg_huffman_code* ac_codes =
        info->ac_huffman_info[info->ac_huffman_info_index[component]].code_table;
    const qvjpeg_qtable& table = info->qtable[info->qtable_index[component]];
    const std::int32_t* zigzag = info->zigzag;

    // Quantise first; the set bits of `nonzero` (zig-zag order) then give the runs.
    std::int32_t q[64];
    // Both q and the returned flags are in natural order, hence the conversion of the flags below
    // and the look-up through zigzag when a coefficient is read.
    const std::uint64_t natural = encoder_uses_avx2() ? quantize_avx2(block->coef, table, q)
                                                      : quantize_portable(block->coef, table, q);
    // Bit 0 is the DC coefficient, coded separately; left in, it would give a run of -1.
    std::uint64_t nonzero = zigzag_mask(natural) & ~std::uint64_t{1};

    BitWriter out(info, kBlockBytesBound);
    const std::int32_t dc = q[0];
    const std::int32_t diff = dc - info->pre_dc_value[component];
    // The prediction is the quantised value, the one a decoder can rebuild, and not the
    // difference.
    info->pre_dc_value[component] = dc;
    put_value(out, dc_codes[magnitude_category(diff)], diff, magnitude_category(diff));

    int last = 0;
    while (nonzero) {
        // The lowest set bit is the next nonzero coefficient. With bits 1 and 20 set, the second
        // has a run of 20 - 1 - 1 = 18: one 0xF0 code takes 16, and the remaining 2 with a value
        // of -5 give symbol 0x23.
        const int k = std::countr_zero(nonzero);
        nonzero &= nonzero - 1;
        int run = k - last - 1;
        // Leaves a run of 0 to 15, which fits the four high bits of the symbol.
        for (; run >= 16; run -= 16) out.put(ac_codes[0xF0].code, ac_codes[0xF0].length);
        const std::int32_t v = q[zigzag[k]];
        const int s = magnitude_category(v);
        put_value(out, ac_codes[(run << 4) + s], v, s);
        last = k;
    }
    // The end-of-block code stands for the trailing zeros, so it is left out when position 63 was
    // coded. A block without AC coefficients keeps last = 0 and gets it.
    if (last != 63) out.put(ac_codes[0x00].code, ac_codes[0x00].length);
    out.store();
    return info->block_status;
}

void _putCode(qvjpeg_info* info, std::uint64_t bits, int length) {
    BitWriter out(info, 8);
    out.put(bits, length);
    out.store();
}

// Installed as huffman_reset_func. The predictions return to zero along with the flush because
// _resetHuffmanDecode clears them on the decoding side too; if only one side did, the DC values
// that follow would be shifted.
int _forceOutHuffmanCode(qvjpeg_info* info) {
    info->block_status = kOk;
    BitWriter out(info, 2);
    out.flush();
    out.store();
    for (auto& dc : info->pre_dc_value) dc = 0;
    return info->block_status;
}

void _termEncodeHuffman(qvjpeg_info* info) {
    // Only the arrays are freed here: their entries share tables with the held infos, and
    // destroying them as well would release the same tables twice.
    qvjpeg_free(info, info->dc_huffman_info);
    qvjpeg_free(info, info->ac_huffman_info);
    info->dc_huffman_info = nullptr;
    info->ac_huffman_info = nullptr;
    destroy_held_infos(info);
    info->dht_num = 0;
    if (info->frame_marker == kLosslessMarker) termEncodeHuffmanForLossless(info);
}

// `kind` follows the numbering of the held infos; 3 and any value outside 0 to 2 give the AC
// chrominance table.
const std::uint8_t* _getDefaultHuffmanLengthTable(int kind) {
    switch (kind) {
        case 0:
            return _defaultLengthTableForDCBrightness;
        case 1:
            return _defaultLengthTableForDCColor;
        case 2:
            return _defaultLengthTableForACBrightness;
        default:
            return _defaultLengthTableForACColor;
    }
}

// Takes the same `kind` as the length table it belongs to. The result has 12 entries for kinds 0
// and 1 and 162 otherwise, which the bare pointer does not tell the caller.
const std::uint8_t* _getDefaultHuffmanValueTable(int kind) {
    switch (kind) {
        case 0:
            return _defaultValueTableForDCBrightness;
        case 1:
            return _defaultValueTableForDCColor;
        case 2:
            return _defaultValueTableForACBrightness;
        default:
            return _defaultValueTableForACColor;
    }
}

}  // namespace qvjpeg
