#include "kel/src/core/lut/public/kel_lutstairs.h"

#include "kel/src/framework/base/public/kel_cpufeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kel::lut_rows {

namespace {

// |slope| <= 256 and |intercept| <= 2^24 keep every v x slope + intercept inside int.
constexpr float kMaxSlope = 256.0f;
constexpr float kMaxIntercept = 16777216.0f;

#if defined(__x86_64__)

// 32 samples a step: the saturating packs to 16 and then 8 bits clamp to 0 .. 255, inside
// which [low, high] lies, so the byte clamp after them is the scalar clamp.
__attribute__((target("avx2"))) std::uint64_t stairs_avx2(const Stairs& stairs,
                                                          const unsigned char* src,
                                                          unsigned char* dst, std::uint64_t n) {
    const __m256 slope = _mm256_set1_ps(stairs.slope);
    const __m256 intercept = _mm256_set1_ps(stairs.intercept);
    const __m256i low = _mm256_set1_epi8(static_cast<char>(stairs.low));
    const __m256i high = _mm256_set1_epi8(static_cast<char>(stairs.high));
    // The packs work within 128-bit lanes: this puts the four groups of eight back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::uint64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i steps[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i v = _mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * (i + 8 * k))));
            steps[k] = _mm256_cvttps_epi32(
                _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(v), slope), intercept));
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(steps[0], steps[1]),
                                                  _mm256_packs_epi32(steps[2], steps[3]));
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_min_epu8(_mm256_max_epu8(ordered, low), high));
    }
    return i;
}

#endif

// The level an entry crosses between index i - 1 and i: the higher of the two.
double level(const unsigned char* table, std::uint32_t i) {
    return std::max(table[i - 1], table[i]);
}

// Whether the row gives every entry of table, a block of indices at a time.
bool gives_every_entry(const Stairs& stairs, const unsigned char* table) {
    constexpr std::uint32_t block = 2048;
    std::uint16_t index[block];
    unsigned char entry[block];
    for (std::uint32_t start = 0; start < kStairEntries; start += block) {
        for (std::uint32_t k = 0; k < block; ++k) {
            index[k] = static_cast<std::uint16_t>(start + k);
        }
        stairs_row(stairs, reinterpret_cast<const unsigned char*>(index), entry, block);
        if (std::memcmp(entry, table + start, block) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool fit_stairs(const unsigned char* table, Stairs& stairs) {
    const unsigned char first = table[0];
    const unsigned char last = table[kStairEntries - 1];
    // The first step leaves the first entry, the last one reaches the last entry; the line
    // runs through both steps' midpoints.
    std::uint32_t a = 1;
    while (a < kStairEntries && table[a] == first) {
        ++a;
    }
    std::uint32_t z = kStairEntries - 1;
    while (z > a && table[z - 1] == last) {
        --z;
    }
    if (a >= z) {
        return false;
    }
    const double slope = (level(table, z) - level(table, a)) / (static_cast<double>(z) - a);
    const double intercept = level(table, a) - (static_cast<double>(a) - 0.5) * slope;
    Stairs fit;
    fit.slope = static_cast<float>(slope);
    fit.intercept = static_cast<float>(intercept);
    fit.low = std::min(first, last);
    fit.high = std::max(first, last);
    if (!(fit.slope >= -kMaxSlope && fit.slope <= kMaxSlope && fit.intercept >= -kMaxIntercept &&
          fit.intercept <= kMaxIntercept) ||
        !gives_every_entry(fit, table)) {
        return false;
    }
    stairs = fit;
    return true;
}

void stairs_row_scalar(const Stairs& stairs, const unsigned char* src, unsigned char* dst,
                       std::uint64_t n) {
    const int low = stairs.low;
    const int high = stairs.high;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        const int step = static_cast<int>(static_cast<float>(v) * stairs.slope + stairs.intercept);
        dst[i] = static_cast<unsigned char>(std::min(std::max(step, low), high));
    }
}

void stairs_row(const Stairs& stairs, const unsigned char* src, unsigned char* dst,
                std::uint64_t n) {
    std::uint64_t i = 0;
#if defined(__x86_64__)
    if (cpu_has_avx2()) {
        i = stairs_avx2(stairs, src, dst, n);
    }
#endif
    stairs_row_scalar(stairs, src + 2 * i, dst + i, n - i);
}

}  // namespace kel::lut_rows
