// Progressive decoding: the block decoders of the four kinds of scan. Each decoder works on a
// block view by zig-zag index, so that the same steps run on a block of the 32-bit store and on
// a block of the narrow store unpacked for the call.
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"

#include "kel/src/core/qvjpeg/source/qvjpeg_bit_reader.h"

namespace qvjpeg {
namespace {

std::int32_t shifted(std::int32_t v, int al) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << al);
}

// A correction bit for a coefficient already non-zero.
bool refine(BitReader& bits, std::int32_t* c, std::int32_t p1, std::int32_t m1) {
    if (!bits.need(1)) return false;
    if (bits.take(1) == 0 || (*c & p1) != 0) return true;
    *c += *c >= 0 ? p1 : m1;
    return true;
}

// A block of the 32-bit store: coefficients in natural order.
struct NaturalView {
    qvjpeg_block* block;
    std::int32_t& operator[](int k) const { return block->coef[kZigzagOrder[k]]; }
    // `step` for each non-zero coefficient from `from` to `to`, while it succeeds.
    template <class Step>
    bool each_nonzero(int from, int to, Step step) const {
        for (int k = from; k <= to; ++k) {
            std::int32_t* c = &(*this)[k];
            if (*c != 0 && !step(c)) return false;
        }
        return true;
    }
};

// Unpacked coefficients of a narrow block, by zig-zag index, with the block's mask as it was
// unpacked: the coefficients a call has not reached yet are non-zero where it says.
struct ZigzagView {
    std::int32_t* coef;
    std::uint64_t nonzero;
    std::int32_t& operator[](int k) const { return coef[k]; }
    template <class Step>
    bool each_nonzero(int from, int to, Step step) const {
        if (from > to) return true;
        const std::uint64_t range = (~std::uint64_t{0} >> (63 - to)) >> from << from;
        for (std::uint64_t todo = nonzero & range; todo != 0; todo &= todo - 1) {
            if (!step(&coef[__builtin_ctzll(todo)])) return false;
        }
        return true;
    }
};

template <class View>
int dc_first(qvjpeg_info* info, View block, int component) {
    const qvjpeg_huffman_info* dc = dc_table(info, component);
    if (!dc) return info->block_status = kCorrupt;
    BitReader bits(info);
    int s = 0;
    std::int32_t diff = 0;
    if (!bits.symbol_and_value<true>(dc, fast_table(dc, info->lookup_width), &s, &diff))
        return info->block_status;
    const std::int32_t predictor =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(info->pre_dc_value[component]) +
                                  static_cast<std::uint32_t>(diff));
    info->pre_dc_value[component] = predictor;
    block[0] = shifted(predictor, scan_al(info));
    return info->block_status;
}

template <class View>
int dc_refine(qvjpeg_info* info, View block) {
    BitReader bits(info);
    if (!bits.need(1)) return info->block_status;
    if (bits.take(1)) block[0] |= shifted(1, scan_al(info));
    return info->block_status;
}

template <class View>
int ac_first(qvjpeg_info* info, View block, int component) {
    if (info->eob_run > 0) {
        --info->eob_run;
        return info->block_status;
    }
    const int ss = scan_ss(info), se = scan_se(info), al = scan_al(info);
    if (se < ss) return info->block_status;
    const qvjpeg_huffman_info* ac = ac_table(info, component);
    if (!ac) return info->block_status = kCorrupt;
    const std::uint32_t* fast = fast_table(ac, info->lookup_width);
    BitReader bits(info);
    for (int k = ss; k <= se; ++k) {
        int rs = 0;
        if (!bits.fast_symbol(ac, fast, &rs)) return info->block_status;
        const int r = rs >> 4, s = rs & 0x0F;
        if (s == 0 && r < 15) {
            std::int32_t extra = 0;
            if (r > 0) {
                if (!bits.need(r)) return info->block_status;
                extra = static_cast<std::int32_t>(bits.take(r));
            }
            info->eob_run = (1 << r) - 1 + extra;
            break;
        }
        k += r;
        if (k > 63) return info->block_status = kCorrupt;
        if (s == 0) continue;
        std::int32_t v = 0;
        if (!bits.extended(s, &v)) return info->block_status;
        block[k] = shifted(v, al);
    }
    return info->block_status;
}

template <class View>
struct Refinement {
    // `fresh` is left unset: only its first n_fresh entries are ever read.
    Refinement(qvjpeg_info* i, View b, BitReader& r, const std::uint32_t* f, int al, int last)
        : info(i), block(b), bits(r), fast(f), p1(shifted(1, al)), m1(shifted(-1, al)), se(last) {}

    qvjpeg_info* info;
    View block;
    BitReader& bits;
    const std::uint32_t* fast;
    std::int32_t p1, m1;
    int se;
    int fresh[64];
    int n_fresh = 0;

    // Undoes the coefficients this call made non-zero and passes the failing status on.
    int fail() {
        for (int i = 0; i < n_fresh; ++i) block[fresh[i]] = 0;
        return info->block_status;
    }
};

// One run of zero-history coefficients and its new value; false on failure.
template <class View>
bool refine_run(Refinement<View>& st, const qvjpeg_huffman_info* ac, int* k, bool* band_done) {
    int rs = 0;
    if (!st.bits.fast_symbol(ac, st.fast, &rs)) return false;
    int r = rs >> 4;
    const int s = rs & 0x0F;
    std::int32_t value = 0;
    if (s == 1) {
        if (!st.bits.need(1)) return false;
        value = st.bits.take(1) ? st.p1 : st.m1;
    } else if (s != 0) {
        return st.bits.corrupt();
    } else if (r < 15) {
        std::int32_t extra = 0;
        if (r > 0) {
            if (!st.bits.need(r)) return false;
            extra = static_cast<std::int32_t>(st.bits.take(r));
        }
        st.info->eob_run = (1 << r) + extra;
        *band_done = true;
        return true;
    }
    for (; *k <= st.se; ++*k) {
        std::int32_t* c = &st.block[*k];
        if (*c != 0) {
            if (!refine(st.bits, c, st.p1, st.m1)) return false;
        } else if (r == 0) {
            break;
        } else {
            --r;
        }
    }
    if (value != 0 && *k <= st.se) {
        st.block[*k] = value;
        st.fresh[st.n_fresh++] = *k;
    }
    ++*k;
    return true;
}

template <class View>
int ac_refine(qvjpeg_info* info, View block, int component) {
    const int ss = scan_ss(info), se = scan_se(info), al = scan_al(info);
    if (info->eob_run == 0 && se < ss) return info->block_status;
    const qvjpeg_huffman_info* ac = ac_table(info, component);
    if (!ac) return info->block_status = kCorrupt;
    BitReader bits(info);
    Refinement<View> st(info, block, bits, fast_table(ac, info->lookup_width), al, se);
    int k = ss;
    if (info->eob_run == 0) {
        bool band_done = false;
        while (k <= se && !band_done) {
            if (!refine_run(st, ac, &k, &band_done)) return st.fail();
        }
        if (!band_done) return info->block_status;
    }
    // The coefficients from k on are as the block came: none made non-zero by this call.
    const auto correct = [&](std::int32_t* c) { return refine(bits, c, st.p1, st.m1); };
    if (!block.each_nonzero(k, se, correct)) return st.fail();
    --info->eob_run;
    return info->block_status;
}

// A block an end-of-band run of a refinement scan passes over: one correction bit for each
// non-zero coefficient of the band, read straight in the narrow store (in the 32-bit store
// from the first correction that does not fit on).
int refine_passed_block(qvjpeg_info* info, std::uint64_t index, int component) {
    const int ss = scan_ss(info), se = scan_se(info);
    if (!ac_table(info, component)) return info->block_status = kCorrupt;
    const std::int32_t p1 = shifted(1, scan_al(info)), m1 = shifted(-1, scan_al(info));
    const std::uint64_t band = se < ss ? 0 : (~std::uint64_t{0} >> (63 - se)) >> ss << ss;
    std::uint64_t todo = narrow_masks(info)[index] & band;
    std::int16_t* narrow = todo != 0 ? narrow_block(info, index) : nullptr;
    qvjpeg_block* wide = nullptr;
    BitReader bits(info);
    for (; todo != 0; todo &= todo - 1) {
        const int k = __builtin_ctzll(todo);
        if (!bits.need(1)) return info->block_status;
        if (bits.take(1) == 0) continue;
        std::int32_t* c = wide ? &wide->coef[kZigzagOrder[k]] : nullptr;
        const std::int32_t old = c ? *c : narrow[k];
        if ((old & p1) != 0) continue;
        const std::int32_t value = old + (old >= 0 ? p1 : m1);
        if (!c && value == static_cast<std::int16_t>(value)) {
            narrow[k] = static_cast<std::int16_t>(value);
            continue;
        }
        if (!c) {
            if (!widen_coefficient_store(info)) return kNoMemory;
            wide = info->blocks + index;
            c = &wide->coef[kZigzagOrder[k]];
        }
        *c = value;
    }
    --info->eob_run;
    return info->block_status;
}

}  // namespace

int _huffmanDecodeDCProgressiveFirst(qvjpeg_info* info, qvjpeg_block* block, int component) {
    return dc_first(info, NaturalView{block}, component);
}

int _huffmanDecodeDCProgressiveAddBit(qvjpeg_info* info, qvjpeg_block* block, int) {
    return dc_refine(info, NaturalView{block});
}

int _huffmanDecodeACProgressiveFirst(qvjpeg_info* info, qvjpeg_block* block, int component) {
    return ac_first(info, NaturalView{block}, component);
}

int _huffmanDecodeACProgressiveAddBit(qvjpeg_info* info, qvjpeg_block* block, int component) {
    return ac_refine(info, NaturalView{block}, component);
}

int decode_narrow_block(qvjpeg_info* info, std::uint64_t index, int component) {
    const int ss = scan_ss(info);
    const bool first = scan_ah(info) == 0;
    // Blocks an end-of-band run passes over: left as they are in a first AC scan.
    if (ss != 0 && info->eob_run > 0) {
        if (!first) return refine_passed_block(info, index, component);
        --info->eob_run;
        return info->block_status;
    }
    std::int32_t coef[kBlockCoefficients];
    const ZigzagView view{coef, narrow_masks(info)[index]};
    if (ss == 0) {
        NarrowBlock<1> narrow(info, index, coef);
        return narrow.store(first ? dc_first(info, view, component) : dc_refine(info, view));
    }
    // All of them: a run of a first AC scan may carry its value past the band's end.
    NarrowBlock<kBlockCoefficients> narrow(info, index, coef);
    return narrow.store(first ? ac_first(info, view, component) : ac_refine(info, view, component));
}

}  // namespace qvjpeg
