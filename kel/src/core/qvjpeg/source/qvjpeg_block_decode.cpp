// Huffman decoding of the blocks of sequential scans: one 8x8 block, or all blocks of an MCU with
// the bits in locals from the first block to the last. The codes the fast tables leave to the full
// decoding go through a bit reader on the context.
#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"

namespace qvjpeg {
namespace {

// Plain vector stores, 32 bytes each where the build has them: a string store's start-up
// costs more than a block's worth.
typedef std::int32_t EightCoefficients __attribute__((vector_size(32)));
inline void clear_coefficients(qvjpeg_block* block) {
    const EightCoefficients zero = {};
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) __builtin_memcpy(block->coef + 8 * i, &zero, sizeof(zero));
}

// The fast table of a table that has none: every prefix decoded the full way.
constexpr std::uint32_t kNoFastEntries[kFastEntries] = {};

inline BitState context_bits(const qvjpeg_info* info) {
    return {info->bit_buffer, info->bits_in_buffer};
}

inline void store_bits(qvjpeg_info* info, BitState s) {
    info->bit_buffer = s.buffer;
    info->bits_in_buffer = s.bits;
}

// What a decoding the full way leaves: the bits, the symbol and the value of its magnitude bits,
// and whether the block may go on.
struct FullDecode {
    BitState state;
    int symbol;
    std::int32_t value;
    bool ok;
};

// A symbol and the value of its magnitude bits (the symbol itself for a DC table, its low four
// bits for an AC table) by the bit reader. Out of line: the decoding loops keep their registers.
template <bool Dc>
__attribute__((noinline)) FullDecode full_symbol_and_value(qvjpeg_info* info, BitState s,
                                                           const qvjpeg_huffman_info* huffman) {
    store_bits(info, s);
    FullDecode d{};
    {
        BitReader reader(info);
        d.ok = reader.symbol(huffman, &d.symbol) &&
               reader.extended(Dc ? d.symbol : d.symbol & 15, &d.value);
    }
    d.state = context_bits(info);
    return d;
}

// The value of the next m bits by the bit reader, for m above 16.
__attribute__((noinline)) FullDecode full_extended(qvjpeg_info* info, BitState s, int m) {
    store_bits(info, s);
    FullDecode d{};
    {
        BitReader reader(info);
        d.ok = reader.extended(m, &d.value);
    }
    d.state = context_bits(info);
    return d;
}

// The signed value of the next m (1 to 16) bits, with at least m bits buffered.
inline std::int32_t take_extended(BitState* s, int m) {
    s->bits -= m;
    return magnitude_value(static_cast<std::uint32_t>(s->buffer >> s->bits) & ((1u << m) - 1), m);
}

// The bit reader's extended(): the next m bits as the signed value they stand for.
inline bool extended(qvjpeg_info* info, BitState* s, int m, std::int32_t* value) {
    if (m == 0) {
        *value = 0;
        return true;
    }
    if (m > 16) {
        const FullDecode d = full_extended(info, *s, m);
        *s = d.state;
        *value = d.value;
        return d.ok;
    }
    if (s->bits < m && !refill_bits(info, s, m)) return false;
    *value = take_extended(s, m);
    return true;
}

// The DC difference of a block, as the reader's symbol_and_value<true> decodes it.
inline __attribute__((always_inline)) bool decode_dc(qvjpeg_info* info, BitState* s,
                                                     const BlockTables& t, std::int32_t* diff) {
    if (s->bits < 16 && !refill_bits(info, s, 16)) return false;
    const std::uint32_t e =
        t.dc_fast ? t.dc_fast[(s->buffer >> (s->bits - kFastBits)) & (kFastEntries - 1)] : 0;
    if ((e & 0xF) == 0) {
        const FullDecode d = full_symbol_and_value<true>(info, *s, t.dc);
        *s = d.state;
        *diff = d.value;
        return d.ok;
    }
    const int symbol = static_cast<int>((e >> 8) & 0xFF);
    if ((e & 0xF0) != 0 && symbol < 16) {
        s->bits -= static_cast<int>((e >> 4) & 0xF);
        *diff = static_cast<std::int32_t>(e) >> 16;
        return true;
    }
    s->bits -= static_cast<int>(e & 0xF);
    return extended(info, s, symbol, diff);
}

// The AC codes of a block, from position 1 on, as the reader's symbol_and_value<false> decodes
// them (refills at the same points, so the same padding and status at the end of the data).
template <bool AllCoefficients>
inline __attribute__((always_inline)) int decode_ac(qvjpeg_info* info, BitState* s,
                                                    const BlockTables& t, qvjpeg_block* block) {
    const std::uint32_t* fast = t.ac_fast;
    std::int32_t* coef = block->coef;
    for (int k = 1; k < 64; ++k) {
        // The block status stays kOk within the loop: a plain refill needs no look at it.
        if (s->bits < 16 && !fill_plain_bits(info, s)) {
            *s = fill_bits(info, *s, 16);
            if (info->block_status <= 0) break;
        }
        const std::uint32_t e = fast[(s->buffer >> (s->bits - kFastBits)) & (kFastEntries - 1)];
        int rs = static_cast<int>((e >> 8) & 0xFF);
        std::int32_t v = 0;
        if ((e & 0xF0) != 0) {
            s->bits -= static_cast<int>((e >> 4) & 0xF);
            v = static_cast<std::int32_t>(e) >> 16;
        } else if ((e & 0xF) != 0) {
            s->bits -= static_cast<int>(e & 0xF);
            const int m = rs & 15;
            if (m != 0) {
                if (s->bits < m) {
                    *s = fill_bits(info, *s, m);
                    if (info->block_status <= 0) break;
                }
                v = take_extended(s, m);
            }
        } else {
            const FullDecode d = full_symbol_and_value<false>(info, *s, t.ac);
            *s = d.state;
            if (!d.ok) return info->block_status;
            rs = d.symbol;
            v = d.value;
        }
        if (rs == 0) {
            block->eob = k;
            break;
        }
        k += rs >> 4;
        if (k >= 64) {
            info->block_status = kCorrupt;
            break;
        }
        if (!AllCoefficients) continue;
        const int z = kZigzagOrder[k];
        coef[z] = static_cast<std::int32_t>(std::int64_t{v} * t.dequant[z]);
    }
    return info->block_status;
}

// One block; with AllCoefficients false only the DC coefficient is stored.
template <bool AllCoefficients>
inline __attribute__((always_inline)) int decode_block(qvjpeg_info* info, BitState* s,
                                                       const BlockTables& t, qvjpeg_block* block,
                                                       int component) {
    if (AllCoefficients) clear_coefficients(block);
    info->block_status = kOk;
    if (!t.dc || !t.ac) return info->block_status = kCorrupt;
    std::int32_t diff = 0;
    if (!decode_dc(info, s, t, &diff)) return info->block_status;
    const std::int32_t predictor =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(info->pre_dc_value[component]) +
                                  static_cast<std::uint32_t>(diff));
    info->pre_dc_value[component] = predictor;
    block->coef[0] = static_cast<std::int32_t>(std::int64_t{predictor} * t.dequant[0]);
    block->eob = 64;
    return decode_ac<AllCoefficients>(info, s, t, block);
}

// The blocks of one component of an MCU; the status of the first that fails, else kOk.
template <bool AllCoefficients>
inline __attribute__((always_inline)) int decode_blocks(qvjpeg_info* info, BitState* s,
                                                        const BlockTables& t, qvjpeg_block* block,
                                                        int count, int component) {
    for (int b = 0; b < count; ++b, ++block) {
        const int status = decode_block<AllCoefficients>(info, s, t, block, component);
        if (status <= 0) return status;
    }
    return kOk;
}

inline __attribute__((always_inline)) int decode_component_blocks(qvjpeg_info* info, BitState* s,
                                                                  const BlockTables& t,
                                                                  qvjpeg_block* block, int count,
                                                                  int component) {
    return t.dc_only ? decode_blocks<false>(info, s, t, block, count, component)
                     : decode_blocks<true>(info, s, t, block, count, component);
}

BlockTables block_tables(qvjpeg_info* info, int component) {
    BlockTables t;
    t.dc = dc_table(info, component);
    t.ac = ac_table(info, component);
    t.dequant = info->dequantize + 64 * info->qtable_index[component];
    t.dc_fast = t.dc ? fast_table(t.dc, info->lookup_width) : nullptr;
    const std::uint32_t* ac_fast = t.ac ? fast_table(t.ac, info->lookup_width) : nullptr;
    t.ac_fast = ac_fast ? ac_fast : kNoFastEntries;
    // A block reduced to one sample needs its DC coefficient only; the AC codes are read past.
    t.dc_only = info->idct_reduction[component] == 8;
    return t;
}

}  // namespace

void find_mcu_tables(qvjpeg_info* info, McuTables* tables) {
    const int n = static_cast<int>(info->channels < 4 ? info->channels : 4);
    tables->parts = 0;
    int first = 0;
    for (int c = 0; c < n; ++c) {
        const int count = info->blocks_in_mcu[c];
        if (!skips_component(info, c))
            tables->part[tables->parts++] = {c, first, count, block_tables(info, c)};
        first += count;
    }
    tables->stride = static_cast<int>(info->blocks_per_mcu);
    tables->batch = mcus_in_block_buffer(info);
    tables->runs = false;
}

QVJPEG_VECTOR_CLONES int _huffmanDecode1Block(qvjpeg_info* info, qvjpeg_block* block,
                                              int component) {
    BitState s = context_bits(info);
    const int status =
        decode_component_blocks(info, &s, block_tables(info, component), block, 1, component);
    store_bits(info, s);
    return status;
}

// The bits stay in locals from the first block to the last.
QVJPEG_VECTOR_CLONES int _huffmanDecodeMCUs(qvjpeg_info* info, const McuTables& tables, int count,
                                            int* decoded) {
    BitState s = context_bits(info);
    int status = kOk;
    int m = 0;
    for (qvjpeg_block* mcu = info->blocks; m < count; ++m, mcu += tables.stride) {
        for (int i = 0; i < tables.parts && status > 0; ++i) {
            const McuPart& p = tables.part[i];
            qvjpeg_block* at =
                tables.runs ? info->blocks + p.first * count + m * p.count : mcu + p.first;
            status = decode_component_blocks(info, &s, p.tables, at, p.count, p.component);
        }
        if (status <= 0) break;
    }
    store_bits(info, s);
    *decoded = m;
    return status;
}

}  // namespace qvjpeg
