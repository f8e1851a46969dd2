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

QVJPEG_LANES_INLINE Lanes row(const std::int32_t* coef, int k) {
    Lanes v;
    __builtin_memcpy(&v, coef + 8 * k, sizeof(v));
    return v;
}

QVJPEG_LANES_INLINE void store_row(std::int32_t* coef, int k, Lanes v) {
    __builtin_memcpy(coef + 8 * k, &v, sizeof(v));
}

// Eight vectors held in registers: the compiler keeps named vectors there, not an array.
struct Rows {
    Lanes& v0;
    Lanes& v1;
    Lanes& v2;
    Lanes& v3;
    Lanes& v4;
    Lanes& v5;
    Lanes& v6;
    Lanes& v7;
};

QVJPEG_LANES_INLINE void butterfly(const Rows& v) {
    const Lanes tmp10 = v.v0 + v.v4, tmp11 = v.v0 - v.v4;
    const Lanes tmp13 = v.v2 + v.v6;
    const Lanes tmp12 = mul8(v.v2 - v.v6, 362) - tmp13;
    const Lanes tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13;
    const Lanes tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
    const Lanes z13 = v.v5 + v.v3, z10 = v.v5 - v.v3;
    const Lanes z11 = v.v1 + v.v7, z12 = v.v1 - v.v7;
    const Lanes tmp7 = z11 + z13;
    const Lanes t11 = mul8(z11 - z13, 362);
    const Lanes z5 = mul8(z10 + z12, 473);
    const Lanes t10 = mul8(z12, 277) - z5;
    const Lanes t12 = mul8(z10, -669) + z5;
    const Lanes tmp6 = t12 - tmp7, tmp5 = t11 - tmp6, tmp4 = t10 + tmp5;
    v.v0 = tmp0 + tmp7;
    v.v7 = tmp0 - tmp7;
    v.v1 = tmp1 + tmp6;
    v.v6 = tmp1 - tmp6;
    v.v2 = tmp2 + tmp5;
    v.v5 = tmp2 - tmp5;
    v.v4 = tmp3 + tmp4;
    v.v3 = tmp3 - tmp4;
}

// True when every lane of the eight vectors lies within +-kLaneLimit.
typedef std::uint32_t Unsigned __attribute__((vector_size(32)));

// The lanes as unsigned values moved up by `limit`: those within +-limit become 0 to 2 limit.
QVJPEG_LANES_INLINE Unsigned biased(const Lanes& x, std::uint32_t limit) {
    return reinterpret_cast<const Unsigned&>(x) + limit;
}

QVJPEG_LANES_INLINE bool within_limit(const Rows& v) {
    const std::uint32_t m = kLaneLimit;
    Unsigned any = biased(v.v0, m) | biased(v.v1, m) | biased(v.v2, m) | biased(v.v3, m) |
                   biased(v.v4, m) | biased(v.v5, m) | biased(v.v6, m) | biased(v.v7, m);
    any |= __builtin_shufflevector(any, any, 4, 5, 6, 7, 0, 1, 2, 3);
    any |= __builtin_shufflevector(any, any, 2, 3, 0, 1, 6, 7, 4, 5);
    any |= __builtin_shufflevector(any, any, 1, 0, 3, 2, 5, 4, 7, 6);
    return (any[0] >> 26) == 0;
}

QVJPEG_LANES_INLINE Lanes pairs_low(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
}
QVJPEG_LANES_INLINE Lanes pairs_high(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
}
QVJPEG_LANES_INLINE Lanes quads_low(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
}
QVJPEG_LANES_INLINE Lanes quads_high(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}
QVJPEG_LANES_INLINE Lanes halves_low(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
QVJPEG_LANES_INLINE Lanes halves_high(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}

QVJPEG_LANES_INLINE void transpose(const Rows& v) {
    const Lanes t0 = pairs_low(v.v0, v.v1), t1 = pairs_high(v.v0, v.v1);
    const Lanes t2 = pairs_low(v.v2, v.v3), t3 = pairs_high(v.v2, v.v3);
    const Lanes t4 = pairs_low(v.v4, v.v5), t5 = pairs_high(v.v4, v.v5);
    const Lanes t6 = pairs_low(v.v6, v.v7), t7 = pairs_high(v.v6, v.v7);
    const Lanes u0 = quads_low(t0, t2), u1 = quads_high(t0, t2);
    const Lanes u2 = quads_low(t1, t3), u3 = quads_high(t1, t3);
    const Lanes u4 = quads_low(t4, t6), u5 = quads_high(t4, t6);
    const Lanes u6 = quads_low(t5, t7), u7 = quads_high(t5, t7);
    v.v0 = halves_low(u0, u4);
    v.v1 = halves_low(u1, u5);
    v.v2 = halves_low(u2, u6);
    v.v3 = halves_low(u3, u7);
    v.v4 = halves_high(u0, u4);
    v.v5 = halves_high(u1, u5);
    v.v6 = halves_high(u2, u6);
    v.v7 = halves_high(u3, u7);
}

}  // namespace

QVJPEG_VECTOR_CLONES bool idct_fast_lanes(std::int32_t* coef) {
    Lanes v0 = row(coef, 0), v1 = row(coef, 1), v2 = row(coef, 2), v3 = row(coef, 3);
    Lanes v4 = row(coef, 4), v5 = row(coef, 5), v6 = row(coef, 6), v7 = row(coef, 7);
    const Rows v{v0, v1, v2, v3, v4, v5, v6, v7};
    if (!within_limit(v)) return false;
    // Lane c of vector k is input k of column c; each pass ends with a transpose, so that the
    // second works on the rows and the block ends in natural order.
    butterfly(v);
    transpose(v);
    if (!within_limit(v)) return false;
    butterfly(v);
    transpose(v);
    store_row(coef, 0, v0 >> 13);
    store_row(coef, 1, v1 >> 13);
    store_row(coef, 2, v2 >> 13);
    store_row(coef, 3, v3 >> 13);
    store_row(coef, 4, v4 >> 13);
    store_row(coef, 5, v5 >> 13);
    store_row(coef, 6, v6 >> 13);
    store_row(coef, 7, v7 >> 13);
    return true;
}

}  // namespace qvjpeg
