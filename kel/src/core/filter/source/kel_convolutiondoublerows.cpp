/*
 * Sums the weighted taps of a row of doubles, many neighbouring output samples at a time. One
 * template body serves both vector widths: thin wrappers instantiate it with 16-byte vectors or,
 * on x86-64, with 32-byte ones under the avx2 target. sum_loops() pairs the wrappers with what the
 * processor offers, and best_sum_taps() picks from that. The loops share no state; they depend on
 * the caller's zeroed accumulator and on the fixed order of the terms.
 */
#include "kel/src/core/filter/source/kel_convolutiondoublerows.h"

#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace kel::convolution_rows {

namespace {

typedef double kel_double2 __attribute__((vector_size(16)));
typedef double kel_double4 __attribute__((vector_size(32)));

// Vectors go by reference: a 32-byte vector by value is an AVX calling convention.
template <class V>
__attribute__((always_inline)) inline void load(V& v, const double* p) {
    // memcpy asks for no alignment, and p may start at any sample of a row.
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
__attribute__((always_inline)) inline void splat(V& v, double x) {
    for (unsigned l = 0; l < sizeof(V) / sizeof(double); ++l) {
        v[l] = x;
    }
}

// Eight vectors of neighbouring sums held in registers over all the taps, added in tap order;
// eight independent chains hide the latency of the additions. The rest one sum at a time.
template <class V>
__attribute__((always_inline)) inline void sum_taps_with(double* __restrict acc, const double* rows,
                                                         const double* k, std::uint64_t kw,
                                                         std::uint64_t kh, std::uint64_t step,
                                                         std::uint64_t span, std::uint64_t n) {
    constexpr std::uint64_t lanes = sizeof(V) / sizeof(double);
    constexpr int vectors = 8;
    std::uint64_t t = 0;
    // Sixteen sums a pass with two lanes, 32 with four: n = 33 leaves one sum to the loop below in
    // either case.
    for (; t + lanes * vectors <= n; t += lanes * vectors) {
        V a[vectors] = {};
        for (std::uint64_t j = 0; j < kh; ++j) {
            for (std::uint64_t i = 0; i < kw; ++i) {
                const double* r = rows + j * span + i * step + t;
                V c;
                splat(c, k[j * kw + i]);
                for (int v = 0; v < vectors; ++v) {
                    V x;
                    load(x, r + lanes * v);
                    a[v] += x * c;
                }
            }
        }
        // This overwrites acc while the loop below adds to it; the two agree because acc holds
        // zeros on entry.
        __builtin_memcpy(acc + t, a, sizeof a);
    }
    for (; t < n; ++t) {
        for (std::uint64_t j = 0; j < kh; ++j) {
            for (std::uint64_t i = 0; i < kw; ++i) {
                acc[t] += rows[j * span + i * step + t] * k[j * kw + i];
            }
        }
    }
}

void sum_taps_sse2(double* acc, const double* rows, const double* k, std::uint64_t kw,
                   std::uint64_t kh, std::uint64_t step, std::uint64_t span, std::uint64_t n) {
    sum_taps_with<kel_double2>(acc, rows, k, kw, kh, step, span, n);
}

#if defined(__x86_64__)

// The template is forced inline, so its body is compiled here with AVX2 instructions. The target
// does not name fma, so it gives no licence to fuse product and addition, which would round
// differently.
__attribute__((target("avx2"))) void sum_taps_avx2(double* acc, const double* rows,
                                                   const double* k, std::uint64_t kw,
                                                   std::uint64_t kh, std::uint64_t step,
                                                   std::uint64_t span, std::uint64_t n) {
    sum_taps_with<kel_double4>(acc, rows, k, kw, kh, step, span, n);
}

#endif

}  // namespace

SumLoops sum_loops() {
#if defined(__x86_64__)
    return SumLoops{&sum_taps_sse2, cpu_has_avx2() ? &sum_taps_avx2 : nullptr};
#else
    return SumLoops{&sum_taps_sse2, nullptr};
#endif
}

SumTaps best_sum_taps() {
    const SumLoops all = sum_loops();
    return all.avx2 != nullptr ? all.avx2 : all.sse2;
}

}  // namespace kel::convolution_rows
