/*
 * Converts floats to bytes sixteen at a time, with an SSE2 and an AVX2 build on x86-64 and a stub
 * that converts nothing elsewhere. float_to_u8 picks the build, by_formula turns the run-time
 * formula into a template argument, and the chosen loop returns how many samples it wrote, so the
 * caller continues from that index. The loops share no state.
 */
#include "kel/src/core/convertdatatype/source/kel_convertfloatrows.h"

#include "kel/src/framework/base/public/kel_cpufeatures.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel::convert_rows {

#if defined(__x86_64__)

namespace {

// max(v, 0) gives its second operand for a NaN, so it clamps from below and maps NaN to 0 as
// the scalar select does (-0.0 becomes +0.0, which rounds to the same 0).

template <Formula F>
inline __m128d value_sse2(__m128d x, __m128d s, __m128d o) {
    // Resolved at compile time, so the loop has no branch per sample. add ignores the scale and
    // multiply ignores the offset.
    if constexpr (F == Formula::add) {
        return _mm_add_pd(x, o);
    } else if constexpr (F == Formula::multiply) {
        return _mm_mul_pd(x, s);
    } else {
        // Multiply and add stay two operations with two roundings. A fused multiply-add rounds
        // once and could give another byte than the scalar rule.
        return _mm_add_pd(_mm_mul_pd(x, s), o);
    }
}

// Four floats at p into four ints 0 .. 255.
template <Formula F>
inline __m128i four_sse2(const unsigned char* p, __m128d s, __m128d o) {
    const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(p));
    const __m128d zero = _mm_setzero_pd();
    const __m128d high = _mm_set1_pd(255.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d lo = value_sse2<F>(_mm_cvtps_pd(x), s, o);
    // The conversion widens just the two low floats, so movehl first brings the upper two down.
    const __m128d hi = value_sse2<F>(_mm_cvtps_pd(_mm_movehl_ps(x, x)), s, o);
    // The clamp must come before the conversion, which yields 0x80000000 for values outside the
    // int range. Adding 0.5 and truncating rounds halves up: 254.5 becomes 255, 254.4 becomes 254,
    // and the upper limit 255 becomes 255.5 and stays 255.
    const __m128i a = _mm_cvttpd_epi32(_mm_add_pd(_mm_min_pd(_mm_max_pd(lo, zero), high), half));
    const __m128i b = _mm_cvttpd_epi32(_mm_add_pd(_mm_min_pd(_mm_max_pd(hi, zero), high), half));
    // Each conversion leaves its two ints in the low half; joining the halves restores sample
    // order.
    return _mm_unpacklo_epi64(a, b);
}

template <Formula F>
std::uint64_t float_to_u8_sse2(const Affine& f, const unsigned char* src, unsigned char* dst,
                               std::uint64_t n) {
    const __m128d s = _mm_set1_pd(f.scale);
    const __m128d o = _mm_set1_pd(f.offset);
    std::uint64_t i = 0;
    // Stops before a block that would run past n: for n = 37 it converts 32 samples and leaves 5.
    for (; i + 16 <= n; i += 16) {
        const unsigned char* p = src + 4 * i;
        const __m128i ab = _mm_packs_epi32(four_sse2<F>(p, s, o), four_sse2<F>(p + 16, s, o));
        const __m128i cd = _mm_packs_epi32(four_sse2<F>(p + 32, s, o), four_sse2<F>(p + 48, s, o));
        // Both packing steps saturate, but the ints are already within 0 .. 255, so they only
        // narrow.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(ab, cd));
    }
    return i;
}

// The attribute enables AVX2 for this function alone, so the file needs no AVX2 build flag. It may
// run only after cpu_has_avx2() has said yes.
template <Formula F>
__attribute__((target("avx2"))) inline __m128i four_avx2(const unsigned char* p, __m256d s,
                                                         __m256d o) {
    const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(reinterpret_cast<const float*>(p)));
    __m256d v;
    if constexpr (F == Formula::add) {
        v = _mm256_add_pd(x, o);
    } else if constexpr (F == Formula::multiply) {
        v = _mm256_mul_pd(x, s);
    } else {
        v = _mm256_add_pd(_mm256_mul_pd(x, s), o);
    }
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(0.5)));
}

template <Formula F>
__attribute__((target("avx2"))) std::uint64_t float_to_u8_avx2(const Affine& f,
                                                               const unsigned char* src,
                                                               unsigned char* dst,
                                                               std::uint64_t n) {
    const __m256d s = _mm256_set1_pd(f.scale);
    const __m256d o = _mm256_set1_pd(f.offset);
    std::uint64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const unsigned char* p = src + 4 * i;
        // The four ints arrive in a 128-bit register, so these packs keep the sample order;
        // 256-bit packs work per lane and would need a permutation afterwards.
        const __m128i ab = _mm_packs_epi32(four_avx2<F>(p, s, o), four_avx2<F>(p + 16, s, o));
        const __m128i cd = _mm_packs_epi32(four_avx2<F>(p + 32, s, o), four_avx2<F>(p + 48, s, o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(ab, cd));
    }
    return i;
}

// Takes a class template because a function template cannot be a template argument; Sse2 and Avx2
// below exist to wrap the two loops for it.
template <template <Formula> class Kernel>
std::uint64_t by_formula(const Affine& f, const unsigned char* src, unsigned char* dst,
                         std::uint64_t n) {
    switch (f.formula) {
        case Formula::add:
            return Kernel<Formula::add>::run(f, src, dst, n);
        case Formula::multiply:
            return Kernel<Formula::multiply>::run(f, src, dst, n);
        default:
            return Kernel<Formula::multiply_add>::run(f, src, dst, n);
    }
}

template <Formula F>
struct Sse2 {
    static std::uint64_t run(const Affine& f, const unsigned char* s, unsigned char* d,
                             std::uint64_t n) {
        return float_to_u8_sse2<F>(f, s, d, n);
    }
};

template <Formula F>
struct Avx2 {
    static std::uint64_t run(const Affine& f, const unsigned char* s, unsigned char* d,
                             std::uint64_t n) {
        return float_to_u8_avx2<F>(f, s, d, n);
    }
};

}  // namespace

// SSE2 belongs to the x86-64 baseline, so AVX2 is the one build that needs a check.
bool isa_runs(Isa isa) { return isa != Isa::avx2 || cpu_has_avx2(); }

Isa best_isa() { return cpu_has_avx2() ? Isa::avx2 : Isa::sse2; }

std::uint64_t float_to_u8(Isa isa, const Affine& f, const unsigned char* src, unsigned char* dst,
                          std::uint64_t n) {
    // Asks the CPU again rather than relying on the caller. An AVX2 request without support falls
    // through to the return below and gives 0, not the SSE2 build.
    if (isa == Isa::avx2 && cpu_has_avx2()) {
        return by_formula<Avx2>(f, src, dst, n);
    }
    return isa == Isa::sse2 ? by_formula<Sse2>(f, src, dst, n) : 0;
}

#else

bool isa_runs(Isa isa) { return isa == Isa::scalar; }

Isa best_isa() { return Isa::scalar; }

// With 0 samples done, the caller's scalar loop converts the whole row.
std::uint64_t float_to_u8(Isa, const Affine&, const unsigned char*, unsigned char*, std::uint64_t) {
    return 0;
}

#endif

}  // namespace kel::convert_rows
