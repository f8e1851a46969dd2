// The reduced 4x4 and 2x2 inverse DCTs in 16-bit lanes. Inputs within +-2^14 fit 16 bits, and
// every multiplier of the two transforms but 32768 does too, so that pmaddwd forms the products
// and their pairwise sums in 32 bits exactly; the constants of one output add up to 75,261, so
// no sum leaves 32 bits and the results are those of the 64-bit scalar transforms. 32768 is a
// shift. A block whose inputs of either pass lie outside is left to the scalar transform.
#include <emmintrin.h>

#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"

namespace qvjpeg {
namespace {

constexpr std::int32_t kReducedLaneLimit = 1 << 14;

#define QVJPEG_LANES_INLINE inline __attribute__((always_inline))

QVJPEG_LANES_INLINE __m128i load(const std::int32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The values moved up by the limit: those from -2^14 to 2^14 - 1 become 0 to 2^15 - 1.
QVJPEG_LANES_INLINE __m128i biased(__m128i v) {
    return _mm_add_epi32(v, _mm_set1_epi32(kReducedLaneLimit));
}

// True when every lane of the OR of biased values is below 2^15.
QVJPEG_LANES_INLINE bool all_within(__m128i any_biased) {
    const __m128i high = _mm_srli_epi32(any_biased, 15);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
}

// pmaddwd by the pair (a, b) repeated: a * first + b * second of each 32-bit lane's halves.
QVJPEG_LANES_INLINE __m128i madd(__m128i pairs, std::int16_t a, std::int16_t b) {
    return _mm_madd_epi16(pairs, _mm_set_epi16(b, a, b, a, b, a, b, a));
}

template <int Round, int Shift>
QVJPEG_LANES_INLINE __m128i round_shift(__m128i v) {
    return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(Round)), Shift);
}

// Lanes of `zero` set take `when_zero`, the others `otherwise`.
QVJPEG_LANES_INLINE __m128i select(__m128i zero, __m128i when_zero, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(zero, when_zero), _mm_andnot_si128(zero, otherwise));
}

// The inputs of the 4-point transform as pairs of 16-bit lanes, one output per 32-bit lane:
// (x0, x2), (x1, x3), (x5, x7) and (x6, unused).
struct FourPointPairs {
    __m128i p02, p13, p57, p6;
};

// The four outputs (tmp10 + o2, tmp12 + o0, tmp12 - o0, tmp10 - o2 of the scalar transform),
// rounded and shifted.
template <int Round, int Shift>
QVJPEG_LANES_INLINE void four_points(const FourPointPairs& in, __m128i* out) {
    const __m128i s6 = madd(in.p6, 6270, 0);
    const __m128i tmp10 = _mm_sub_epi32(madd(in.p02, 16384, 15137), s6);
    const __m128i tmp12 = _mm_add_epi32(madd(in.p02, 16384, -15137), s6);
    const __m128i o2 = _mm_add_epi32(madd(in.p13, 20995, 7373), madd(in.p57, -4926, -4176));
    const __m128i o0 = _mm_add_epi32(madd(in.p13, 8697, -17799), madd(in.p57, 11893, -1730));
    out[0] = round_shift<Round, Shift>(_mm_add_epi32(tmp10, o2));
    out[1] = round_shift<Round, Shift>(_mm_add_epi32(tmp12, o0));
    out[2] = round_shift<Round, Shift>(_mm_sub_epi32(tmp12, o0));
    out[3] = round_shift<Round, Shift>(_mm_sub_epi32(tmp10, o2));
}

// Pass one of the 4x4 transform on the columns of one half (0: columns 0-3, 1: 4-7) of the
// packed rows; lane c of out[r] is output r of that column.
QVJPEG_LANES_INLINE void four_point_columns(const __m128i* rows, int half, __m128i* out) {
    const auto pair = [half](__m128i a, __m128i b) {
        return half == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b);
    };
    const FourPointPairs in{pair(rows[0], rows[2]), pair(rows[1], rows[3]), pair(rows[5], rows[7]),
                            pair(rows[6], _mm_setzero_si128())};
    four_points<2048, 12>(in, out);
}

// Pass two of the 4x4 transform on the four packed rows of pass one: lane r of out[k] is
// sample k of row r. Rows whose inputs 1, 2, 3, 5, 6 and 7 are all zero give input 0 shifted
// right by 5 instead.
QVJPEG_LANES_INLINE void four_point_rows(const __m128i* rows, __m128i* out) {
    const __m128i t0 = _mm_unpacklo_epi16(rows[0], rows[1]),
                  t1 = _mm_unpackhi_epi16(rows[0], rows[1]);
    const __m128i t2 = _mm_unpacklo_epi16(rows[2], rows[3]),
                  t3 = _mm_unpackhi_epi16(rows[2], rows[3]);
    // Columns 0 and 1, 2 and 3, 4 and 5, 6 and 7, each as its four rows.
    const __m128i c01 = _mm_unpacklo_epi32(t0, t2), c23 = _mm_unpackhi_epi32(t0, t2);
    const __m128i c45 = _mm_unpacklo_epi32(t1, t3), c67 = _mm_unpackhi_epi32(t1, t3);
    const FourPointPairs in{_mm_unpacklo_epi16(c01, c23), _mm_unpackhi_epi16(c01, c23),
                            _mm_unpackhi_epi16(c45, c67), _mm_unpacklo_epi16(c67, c45)};
    __m128i sums[4];
    four_points<262144, 19>(in, sums);
    const __m128i high = _mm_set1_epi32(static_cast<std::int32_t>(0xFFFF0000u));
    const __m128i others =
        _mm_or_si128(_mm_or_si128(in.p13, in.p57),
                     _mm_or_si128(_mm_and_si128(in.p02, high), _mm_andnot_si128(high, in.p6)));
    const __m128i zero = _mm_cmpeq_epi32(others, _mm_setzero_si128());
    const __m128i dc = _mm_srai_epi32(_mm_srai_epi32(_mm_slli_epi32(in.p02, 16), 16), 5);
    for (int k = 0; k < 4; ++k) out[k] = select(zero, dc, sums[k]);
}

QVJPEG_LANES_INLINE void store4(std::int32_t* at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

}  // namespace

QVJPEG_VECTOR_CLONES bool idct_4x4_lanes(std::int32_t* coef) {
    static constexpr int kRows[] = {0, 1, 2, 3, 5, 6, 7};
    __m128i rows[8], any = _mm_setzero_si128();
    for (int r : kRows) {
        const __m128i low = load(coef + 8 * r), high = load(coef + 8 * r + 4);
        any = _mm_or_si128(any, _mm_or_si128(biased(low), biased(high)));
        rows[r] = _mm_packs_epi32(low, high);
    }
    if (!all_within(any)) return false;
    __m128i left[4], right[4];
    four_point_columns(rows, 0, left);
    four_point_columns(rows, 1, right);
    any = _mm_setzero_si128();
    __m128i packed[4];
    for (int r = 0; r < 4; ++r) {
        any = _mm_or_si128(any, _mm_or_si128(biased(left[r]), biased(right[r])));
        packed[r] = _mm_packs_epi32(left[r], right[r]);
    }
    if (!all_within(any)) return false;
    __m128i s[4];
    four_point_rows(packed, s);
    // Lane r of s[k] is sample k of row r: transposed, each row is four samples.
    const __m128i a = _mm_unpacklo_epi32(s[0], s[1]), b = _mm_unpacklo_epi32(s[2], s[3]);
    const __m128i c = _mm_unpackhi_epi32(s[0], s[1]), d = _mm_unpackhi_epi32(s[2], s[3]);
    store4(coef, _mm_unpacklo_epi64(a, b));
    store4(coef + 8, _mm_unpackhi_epi64(a, b));
    store4(coef + 16, _mm_unpacklo_epi64(c, d));
    store4(coef + 24, _mm_unpackhi_epi64(c, d));
    return true;
}

QVJPEG_VECTOR_CLONES bool idct_2x2_lanes(std::int32_t* coef) {
    __m128i any = _mm_setzero_si128();
    __m128i r0[2], r1[2];
    for (int half = 0; half < 2; ++half) {
        const std::int32_t* at = coef + 4 * half;
        const __m128i x0 = load(at), x1 = load(at + 8), x3 = load(at + 24);
        const __m128i x5 = load(at + 40), x7 = load(at + 56);
        any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(biased(x0), biased(x1)),
                                             _mm_or_si128(biased(x3), biased(x5))));
        any = _mm_or_si128(any, biased(x7));
        const __m128i p13 = _mm_unpacklo_epi16(_mm_packs_epi32(x1, x1), _mm_packs_epi32(x3, x3));
        const __m128i p57 = _mm_unpacklo_epi16(_mm_packs_epi32(x5, x5), _mm_packs_epi32(x7, x7));
        const __m128i t = _mm_slli_epi32(x0, 15);
        const __m128i o = _mm_add_epi32(madd(p13, 29692, -10426), madd(p57, 6967, -5906));
        r0[half] = round_shift<4096, 13>(_mm_add_epi32(t, o));
        r1[half] = round_shift<4096, 13>(_mm_sub_epi32(t, o));
    }
    if (!all_within(any)) return false;
    any = _mm_or_si128(_mm_or_si128(biased(r0[0]), biased(r0[1])),
                       _mm_or_si128(biased(r1[0]), biased(r1[1])));
    if (!all_within(any)) return false;
    // Pass two: o of each row as the sum of the four lanes of one pmaddwd, for lanes 0 and 1
    // (row 0) and 2 and 3 (row 1); the odd inputs likewise tell whether a row takes input 0
    // shifted right by 5 instead.
    const __m128i row0 = _mm_packs_epi32(r0[0], r0[1]), row1 = _mm_packs_epi32(r1[0], r1[1]);
    const __m128i weights = _mm_set_epi16(-5906, 0, 6967, 0, -10426, 0, 29692, 0);
    const __m128i m0 = _mm_madd_epi16(row0, weights), m1 = _mm_madd_epi16(row1, weights);
    const __m128i halves = _mm_add_epi32(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1));
    const __m128i o = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i odd_mask = _mm_set1_epi32(static_cast<std::int32_t>(0xFFFF0000u));
    const __m128i z0 = _mm_and_si128(row0, odd_mask), z1 = _mm_and_si128(row1, odd_mask);
    const __m128i zh = _mm_or_si128(_mm_unpacklo_epi64(z0, z1), _mm_unpackhi_epi64(z0, z1));
    const __m128i odd = _mm_or_si128(zh, _mm_shuffle_epi32(zh, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i zero = _mm_cmpeq_epi32(odd, _mm_setzero_si128());
    const __m128i in0 =
        _mm_shuffle_epi32(_mm_unpacklo_epi32(r0[0], r1[0]), _MM_SHUFFLE(1, 1, 0, 0));
    // t + o for sample 0 and t - o for sample 1 of each row.
    const __m128i minus = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i signed_o = _mm_sub_epi32(_mm_xor_si128(o, minus), minus);
    const __m128i sums = round_shift<524288, 20>(_mm_add_epi32(_mm_slli_epi32(in0, 15), signed_o));
    const __m128i samples = select(zero, _mm_srai_epi32(in0, 5), sums);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(coef), samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(coef + 8), _mm_srli_si128(samples, 8));
    return true;
}

}  // namespace qvjpeg
