// The fast full-size inverse DCT on eight columns (then eight rows) at once, in 32-bit lanes.
// Every value of a block whose inputs stay within kLaneLimit fits 32 bits at every step (the
// largest gain of one pass is below 42), so the lanes give exactly what the 64-bit scalar
// transform gives; other blocks are left to it.
#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"

// The lane helpers are always inlined: no vector crosses a call, whatever the ABI says.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qvjpeg {
namespace {

typedef std::int32_t Lanes __attribute__((vector_size(32)));

constexpr std::int32_t kLaneLimit = 1 << 25;

#define QVJPEG_LANES_INLINE inline __attribute__((always_inline))

// (x * k) >> 8 with the product taken as if in 64 bits: x = 256 a + b with 0 <= b < 256 gives
// a * k + (b * k) >> 8, and a * k fits 32 bits whenever the result does.
QVJPEG_LANES_INLINE Lanes mul8(Lanes x, std::int32_t k) {
    return (x >> 8) * k + (((x & 255) * k) >> 8);
}

QVJPEG_LANES_INLINE void butterfly(Lanes* v) {
    const Lanes tmp10 = v[0] + v[4], tmp11 = v[0] - v[4];
    const Lanes tmp13 = v[2] + v[6];
    const Lanes tmp12 = mul8(v[2] - v[6], 362) - tmp13;
    const Lanes tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    const Lanes tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
    const Lanes z13 = v[5] + v[3], z10 = v[5] - v[3];
    const Lanes z11 = v[1] + v[7], z12 = v[1] - v[7];
    const Lanes tmp7 = z11 + z13;
    const Lanes t11 = mul8(z11 - z13, 362);
    const Lanes z5 = mul8(z10 + z12, 473);
    const Lanes t10 = mul8(z12, 277) - z5;
    const Lanes t12 = mul8(z10, -669) + z5;
    const Lanes tmp6 = t12 - tmp7, tmp5 = t11 - tmp6, tmp4 = t10 + tmp5;
    v[0] = tmp0 + tmp7;
    v[7] = tmp0 - tmp7;
    v[1] = tmp1 + tmp6;
    v[6] = tmp1 - tmp6;
    v[2] = tmp2 + tmp5;
    v[5] = tmp2 - tmp5;
    v[4] = tmp3 + tmp4;
    v[3] = tmp3 - tmp4;
}

// True when every lane of the eight vectors lies within +-kLaneLimit.
QVJPEG_LANES_INLINE bool within_limit(const Lanes* v) {
    typedef std::uint32_t Unsigned __attribute__((vector_size(32)));
    Unsigned any = {};
    for (int k = 0; k < 8; ++k) any |= reinterpret_cast<const Unsigned&>(v[k]) + kLaneLimit;
    any |= __builtin_shuffle(any, Unsigned{4, 5, 6, 7, 0, 1, 2, 3});
    any |= __builtin_shuffle(any, Unsigned{2, 3, 0, 1, 6, 7, 4, 5});
    any |= __builtin_shuffle(any, Unsigned{1, 0, 3, 2, 5, 4, 7, 6});
    return (any[0] >> 26) == 0;
}

QVJPEG_LANES_INLINE void transpose(Lanes* v) {
    const Lanes t0 = __builtin_shuffle(v[0], v[1], Lanes{0, 8, 1, 9, 4, 12, 5, 13});
    const Lanes t1 = __builtin_shuffle(v[0], v[1], Lanes{2, 10, 3, 11, 6, 14, 7, 15});
    const Lanes t2 = __builtin_shuffle(v[2], v[3], Lanes{0, 8, 1, 9, 4, 12, 5, 13});
    const Lanes t3 = __builtin_shuffle(v[2], v[3], Lanes{2, 10, 3, 11, 6, 14, 7, 15});
    const Lanes t4 = __builtin_shuffle(v[4], v[5], Lanes{0, 8, 1, 9, 4, 12, 5, 13});
    const Lanes t5 = __builtin_shuffle(v[4], v[5], Lanes{2, 10, 3, 11, 6, 14, 7, 15});
    const Lanes t6 = __builtin_shuffle(v[6], v[7], Lanes{0, 8, 1, 9, 4, 12, 5, 13});
    const Lanes t7 = __builtin_shuffle(v[6], v[7], Lanes{2, 10, 3, 11, 6, 14, 7, 15});
    const Lanes u0 = __builtin_shuffle(t0, t2, Lanes{0, 1, 8, 9, 4, 5, 12, 13});
    const Lanes u1 = __builtin_shuffle(t0, t2, Lanes{2, 3, 10, 11, 6, 7, 14, 15});
    const Lanes u2 = __builtin_shuffle(t1, t3, Lanes{0, 1, 8, 9, 4, 5, 12, 13});
    const Lanes u3 = __builtin_shuffle(t1, t3, Lanes{2, 3, 10, 11, 6, 7, 14, 15});
    const Lanes u4 = __builtin_shuffle(t4, t6, Lanes{0, 1, 8, 9, 4, 5, 12, 13});
    const Lanes u5 = __builtin_shuffle(t4, t6, Lanes{2, 3, 10, 11, 6, 7, 14, 15});
    const Lanes u6 = __builtin_shuffle(t5, t7, Lanes{0, 1, 8, 9, 4, 5, 12, 13});
    const Lanes u7 = __builtin_shuffle(t5, t7, Lanes{2, 3, 10, 11, 6, 7, 14, 15});
    const Lanes low{0, 1, 2, 3, 8, 9, 10, 11}, high{4, 5, 6, 7, 12, 13, 14, 15};
    v[0] = __builtin_shuffle(u0, u4, low);
    v[1] = __builtin_shuffle(u1, u5, low);
    v[2] = __builtin_shuffle(u2, u6, low);
    v[3] = __builtin_shuffle(u3, u7, low);
    v[4] = __builtin_shuffle(u0, u4, high);
    v[5] = __builtin_shuffle(u1, u5, high);
    v[6] = __builtin_shuffle(u2, u6, high);
    v[7] = __builtin_shuffle(u3, u7, high);
}

}  // namespace

QVJPEG_VECTOR_CLONES bool idct_fast_lanes(std::int32_t* coef) {
    Lanes v[8];
    __builtin_memcpy(v, coef, sizeof(v));
    if (!within_limit(v)) return false;
    // Lane c of vector k is input k of column c; each pass ends with a transpose, so that the
    // second works on the rows and the block ends in natural order.
    butterfly(v);
    transpose(v);
    if (!within_limit(v)) return false;
    butterfly(v);
    transpose(v);
    for (int k = 0; k < 8; ++k) v[k] >>= 13;
    __builtin_memcpy(coef, v, sizeof(v));
    return true;
}

}  // namespace qvjpeg
