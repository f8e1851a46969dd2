// Inverse DCTs of the decoder: the fast full-size transform and the reduced 4x4, 2x2 and 1x1
// transforms for decoding at 1/2, 1/4 and 1/8 size. Results stay centred and unclamped.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"

namespace qvjpeg {
namespace {

// Fixed-point product with 8 fraction bits: 362 stands for about 1.414. The shift rounds towards
// minus infinity, so -1 times 362 gives -2; the vector transform has to round the same way to stay
// identical.
inline std::int64_t mul8(std::int64_t x, std::int64_t k) { return (x * k) >> 8; }

// The eight-point butterfly of the fast transform on in[0..7], results in out[0..7].
inline void aan_butterfly(const std::int64_t* in, std::int64_t* out) {
    // Even half: inputs 0, 4, 2 and 6 give the four sums that mirrored outputs share.
    const std::int64_t tmp10 = in[0] + in[4], tmp11 = in[0] - in[4];
    const std::int64_t tmp13 = in[2] + in[6];
    const std::int64_t tmp12 = mul8(in[2] - in[6], 362) - tmp13;
    const std::int64_t tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    const std::int64_t tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
    // Odd half: inputs 1, 3, 5 and 7 give the terms that are added on one side and subtracted on
    // the other. tmp6, tmp5 and tmp4 each build on the one before, so their order is fixed.
    const std::int64_t z13 = in[5] + in[3], z10 = in[5] - in[3];
    const std::int64_t z11 = in[1] + in[7], z12 = in[1] - in[7];
    const std::int64_t tmp7 = z11 + z13;
    const std::int64_t t11 = mul8(z11 - z13, 362);
    const std::int64_t z5 = mul8(z10 + z12, 473);
    const std::int64_t t10 = mul8(z12, 277) - z5;
    const std::int64_t t12 = mul8(z10, -669) + z5;
    const std::int64_t tmp6 = t12 - tmp7, tmp5 = t11 - tmp6, tmp4 = t10 + tmp5;
    out[0] = tmp0 + tmp7;
    out[1] = tmp1 + tmp6;
    out[2] = tmp2 + tmp5;
    // The signs of tmp4 are swapped against the other pairs: output 3 subtracts it and output 4
    // adds it.
    out[3] = tmp3 - tmp4;
    out[4] = tmp3 + tmp4;
    out[5] = tmp2 - tmp5;
    out[6] = tmp1 - tmp6;
    out[7] = tmp0 - tmp7;
}

// Four outputs of the reduced 4-point transform from inputs 0..7 (input 4 unused).
inline void idct4_points(const std::int64_t* in, std::int64_t round, int shift, std::int64_t* out) {
    // The multipliers carry one common scale, in which input 0 weighs 2^14. A shift of 12
    // therefore leaves a gain of 4 after the first pass, and a shift of 19 divides by 32 in the
    // second.
    const std::int64_t tmp0 = in[0] * 16384;
    const std::int64_t tmp2 = in[2] * 15137 - in[6] * 6270;
    const std::int64_t tmp10 = tmp0 + tmp2, tmp12 = tmp0 - tmp2;
    const std::int64_t o0 = in[1] * 8697 - in[3] * 17799 + in[5] * 11893 - in[7] * 1730;
    const std::int64_t o2 = in[1] * 20995 + in[3] * 7373 - in[5] * 4926 - in[7] * 4176;
    out[0] = (tmp10 + o2 + round) >> shift;
    out[1] = (tmp12 + o0 + round) >> shift;
    out[2] = (tmp12 - o0 + round) >> shift;
    out[3] = (tmp10 - o2 + round) >> shift;
}

inline void idct2_points(const std::int64_t* in, std::int64_t round, int shift, std::int64_t* out) {
    // Input 0 weighs 2^15 here, so shifts of 13 and 20 give the same gain of 4 and division by 32
    // as in the 4-point transform. Inputs 2, 4 and 6 do not contribute.
    const std::int64_t t = in[0] * 32768;
    const std::int64_t o = in[1] * 29692 - in[3] * 10426 + in[5] * 6967 - in[7] * 5906;
    out[0] = (t + o + round) >> shift;
    out[1] = (t - o + round) >> shift;
}

// Tests just the inputs the reduced transforms use besides input 0: the 4-point one also reads 2
// and 6, and neither reads 4, so a nonzero input 4 does not count.
bool odd_and_even_zero(const std::int64_t* in, bool with_even) {
    if (in[1] | in[3] | in[5] | in[7]) return false;
    return !with_even || (in[2] | in[6]) == 0;
}

// Products of coefficients and multipliers that fit 32 bits go to the vector transform.
bool dequantize_for_lanes(const std::int32_t* coef, const std::int32_t* dequant,
                          std::int32_t* out) {
    std::int64_t any = 0;
    for (int k = 0; k < 64; ++k) {
        const std::int64_t p = std::int64_t{coef[k]} * dequant[k];
        out[k] = static_cast<std::int32_t>(p);
        // Adding 2^31 moves the 32-bit range to 0 up to 2^32 - 1, whose upper half is zero. A
        // product outside it leaves bits set in any, and the truncated output must then be
        // discarded.
        any |= (p + (std::int64_t{1} << 31)) >> 32;
    }
    return any == 0;
}

}  // namespace

// Works in place: the first pass reads all of coef before the second writes any of it. A null
// dequant means the coefficients are already multiplied.
void idct_fast_scalar(std::int32_t* coef, const std::int32_t* dequant) {
    std::int64_t work[64];
    for (int c = 0; c < 8; ++c) {
        std::int64_t in[8];
        bool ac_zero = true;
        for (int k = 0; k < 8; ++k) {
            const std::int32_t v = coef[k * 8 + c];
            if (k > 0 && v != 0) ac_zero = false;
            in[k] = dequant ? std::int64_t{v} * dequant[k * 8 + c] : v;
        }
        // Column c is stored as row c of work, so the second pass gathers row r from every eighth
        // entry, starting at r.
        std::int64_t* row = work + c * 8;
        // With inputs 1 to 7 zero the butterfly yields input 0 in all outputs, so this shortcut
        // saves time without changing the result.
        if (ac_zero) {
            for (int k = 0; k < 8; ++k) row[k] = in[0];
        } else {
            aan_butterfly(in, row);
        }
    }
    for (int r = 0; r < 8; ++r) {
        std::int64_t in[8], out[8];
        bool ac_zero = true;
        for (int k = 0; k < 8; ++k) {
            in[k] = work[k * 8 + r];
            if (k > 0 && in[k] != 0) ac_zero = false;
        }
        std::int32_t* dst = coef + r * 8;
        if (ac_zero) {
            // Both passes leave the scale alone, so the whole reduction happens here: a lone DC
            // value of 8192 gives samples of 1.
            for (int k = 0; k < 8; ++k) dst[k] = static_cast<std::int32_t>(in[0] >> 13);
            continue;
        }
        aan_butterfly(in, out);
        for (int k = 0; k < 8; ++k) dst[k] = static_cast<std::int32_t>(out[k] >> 13);
    }
}

QVJPEG_VECTOR_CLONES void _idct(qvjpeg_info*, qvjpeg_block* block, int) {
    // The sequential decoder ends a block that holds only its DC value at position 1; both
    // passes then carry that value to every sample.
    if (block->eob == 1) {
        const std::int32_t sample = block->coef[0] >> 13;
        for (std::int32_t& c : block->coef) c = sample;
        return;
    }
    // The lanes write to the block only once both range checks have passed, so after a refusal the
    // scalar transform still finds the original coefficients.
    if (!idct_fast_lanes(block->coef)) idct_fast_scalar(block->coef, nullptr);
}

// The full-size path multiplies into a copy, because the scalar fallback needs the raw
// coefficients and does its own multiplication in 64 bits.
void _idctWithDequantize(qvjpeg_info* info, qvjpeg_block* block, int component) {
    const std::int32_t* dequant = info->dequantize + 64 * info->qtable_index[component];
    if (info->idct_reduction[component] <= 1) {
        std::int32_t dequantized[64];
        if (dequantize_for_lanes(block->coef, dequant, dequantized) &&
            idct_fast_lanes(dequantized)) {
            std::memcpy(block->coef, dequantized, sizeof(dequantized));
        } else {
            idct_fast_scalar(block->coef, dequant);
        }
        return;
    }
    // The reduced transforms of scaled decoding take coefficients dequantised beforehand.
    for (int k = 0; k < 64; ++k)
        block->coef[k] = static_cast<std::int32_t>(std::int64_t{block->coef[k]} * dequant[k]);
    // The function set for a reduced component must expect dequantised input; this function here
    // would multiply again and call itself without end.
    info->idct_func[component](info, block, component);
}

void idct_4x4_scalar(std::int32_t* coef) {
    std::int64_t work[4][8] = {};
    for (int c = 0; c < 8; ++c) {
        // idct4_points ignores input 4, so column 4 is never computed and its entries in work stay
        // zero.
        if (c == 4) continue;
        std::int64_t in[8];
        for (int k = 0; k < 8; ++k) in[k] = coef[k * 8 + c];
        std::int64_t out[4];
        if (odd_and_even_zero(in, true)) {
            for (auto& o : out) o = in[0] * 4;
        } else {
            idct4_points(in, 2048, 12, out);
        }
        for (int r = 0; r < 4; ++r) work[r][c] = out[r];
    }
    for (int r = 0; r < 4; ++r) {
        const std::int64_t* in = work[r];
        std::int64_t out[4];
        if (odd_and_even_zero(in, true)) {
            // Not the same as the full formula, which rounds: an input of 400 gives 12 here but 13
            // through idct4_points. The vector version makes the same choice for each row, so
            // changing one means changing both.
            for (auto& o : out) o = in[0] >> 5;
        } else {
            idct4_points(in, 262144, 19, out);
        }
        // Rows keep the stride of 8, so the samples fill the top left 4x4 corner and the rest of
        // coef keeps old coefficients.
        for (int k = 0; k < 4; ++k) coef[r * 8 + k] = static_cast<std::int32_t>(out[k]);
    }
}

// A block that holds only its DC value (the sequential decoder ends it at position 1) gives
// that value divided by 8 in every sample of the reduced transforms: the first pass of the
// scalar transform multiplies it by 4, the second shifts it right by 5.
namespace {
void dc_only_square(std::int32_t* coef, int side) {
    // Shifting by 3 equals the two passes even where bits are lost: 100 becomes 400, then 12, and
    // 100 >> 3 is 12. Negative values round down in both.
    const std::int32_t sample = coef[0] >> 3;
    for (int r = 0; r < side; ++r) {
        for (int k = 0; k < side; ++k) coef[r * 8 + k] = sample;
    }
}
}  // namespace

void _idct_4x4(qvjpeg_info*, qvjpeg_block* block, int) {
    if (block->eob == 1) return dc_only_square(block->coef, 4);
    if (!idct_4x4_lanes(block->coef)) idct_4x4_scalar(block->coef);
}

void idct_2x2_scalar(std::int32_t* coef) {
    // The second pass uses only input 0 and the odd ones, so columns 2, 4 and 6 are skipped.
    static constexpr int kColumns[5] = {0, 1, 3, 5, 7};
    std::int64_t work[2][8] = {};
    for (int c : kColumns) {
        std::int64_t in[8];
        for (int k = 0; k < 8; ++k) in[k] = coef[k * 8 + c];
        std::int64_t out[2];
        if (odd_and_even_zero(in, false)) {
            out[0] = out[1] = in[0] * 4;
        } else {
            idct2_points(in, 4096, 13, out);
        }
        work[0][c] = out[0];
        work[1][c] = out[1];
    }
    for (int r = 0; r < 2; ++r) {
        const std::int64_t* in = work[r];
        std::int64_t out[2];
        if (odd_and_even_zero(in, false)) {
            // Truncates as in the 4x4 transform, where the formula below rounds.
            out[0] = out[1] = in[0] >> 5;
        } else {
            idct2_points(in, 524288, 20, out);
        }
        coef[r * 8 + 0] = static_cast<std::int32_t>(out[0]);
        coef[r * 8 + 1] = static_cast<std::int32_t>(out[1]);
    }
}

void _idct_2x2(qvjpeg_info*, qvjpeg_block* block, int) {
    if (block->eob == 1) return dc_only_square(block->coef, 2);
    if (!idct_2x2_lanes(block->coef)) idct_2x2_scalar(block->coef);
}

// Only the DC value counts, so eob need not be looked at. The shift of 3, against 13 at full size,
// shows that the fast transform expects coefficients scaled up by a further 1024.
void _idct_1x1(qvjpeg_info*, qvjpeg_block* block, int) { block->coef[0] = block->coef[0] >> 3; }

}  // namespace qvjpeg
