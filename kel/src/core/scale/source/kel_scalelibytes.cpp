#include "kel/src/core/scale/source/kel_scalelibytes.h"

#include "kel/src/core/scale/source/kel_scalebytelanes.h"

namespace kel {

#if defined(__x86_64__)

namespace {

using namespace scale_bytes;

constexpr int kOne = 1 << 24;
constexpr int kHalf = 1 << 23;

// Eight samples from their pairs and the right-hand weights, to eight bytes at out.
KEL_SCALE_AVX2 void blend_eight(const Pairs& pairs, __m256i weights, unsigned char* out) {
    const __m256i rest = _mm256_sub_epi32(_mm256_set1_epi32(kOne), weights);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(pairs.left, rest),
                                                          _mm256_mullo_epi32(pairs.right, weights)),
                                         _mm256_set1_epi32(kHalf));
    store_eight(_mm256_srli_epi32(sum, 24), out);
}

// Pixels i .. i + 7 fit when the last one's pair and the three bytes read past its sample
// lie inside the row (the offsets only grow).
bool fits(const long* positions, std::uint64_t i, std::uint64_t channels,
          std::uint64_t row_samples) {
    const auto last = static_cast<std::uint64_t>(positions[i + 7] >> 24);
    return last + channels + 2 < row_samples;
}

KEL_SCALE_AVX2 std::uint64_t one_channel(const unsigned char* row, std::uint64_t row_samples,
                                         const long* positions, std::uint64_t count,
                                         unsigned char* out) {
    const __m256i mask = _mm256_set1_epi32(kOne - 1);
    std::uint64_t i = 0;
    for (; i + 8 <= count && fits(positions, i, 1, row_samples); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
        const __m256i offsets = low_halves(_mm256_srli_epi64(a, 24), _mm256_srli_epi64(b, 24));
        const __m256i weights = _mm256_and_si256(low_halves(a, b), mask);
        const auto first = static_cast<std::uint64_t>(positions[i] >> 24);
        const auto last = static_cast<std::uint64_t>(positions[i + 7] >> 24);
        blend_eight(pairs_of(row, row_samples, offsets, first, last, 1), weights, out + i);
    }
    return i;
}

// 24 samples of eight pixels a step.
KEL_SCALE_AVX2 std::uint64_t three_channels(const unsigned char* row, std::uint64_t row_samples,
                                            const long* positions, std::uint64_t count,
                                            unsigned char* out) {
    const __m256i mask = _mm256_set1_epi32(kOne - 1);
    const ThreeChannelLanes lanes = three_channel_lanes();
    std::uint64_t i = 0;
    for (; i + 8 <= count && fits(positions, i, 3, row_samples); i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
        const __m256i offsets = low_halves(_mm256_srli_epi64(a, 24), _mm256_srli_epi64(b, 24));
        const __m256i weights = _mm256_and_si256(low_halves(a, b), mask);
        for (int k = 0; k < 3; ++k) {
            const __m256i samples = _mm256_add_epi32(
                _mm256_permutevar8x32_epi32(offsets, lanes.pixel[k]), lanes.channel[k]);
            // This vector's first and last pixel bound its offsets.
            const auto first =
                static_cast<std::uint64_t>(positions[i + lanes.first_pixel[k]] >> 24);
            const auto last =
                static_cast<std::uint64_t>(positions[i + lanes.last_pixel[k]] >> 24) + 2;
            blend_eight(pairs_of(row, row_samples, samples, first, last, 3),
                        _mm256_permutevar8x32_epi32(weights, lanes.pixel[k]), out + 3 * i + 8 * k);
        }
    }
    return i;
}

#define KEL_SCALE_VBMI __attribute__((target(KEL_AVX512_TARGET ",avx512vbmi")))

// Every lane: GCC 12's unmasked forms of some AVX-512 intrinsics start from an undefined vector
// that its uninitialized-use warnings flag, so the loop takes the masked forms.
constexpr __mmask16 all16 = 0xFFFF;
constexpr __mmask8 all8 = 0xFF;

// The samples at sixteen offsets and at the offsets plus one, in 32-bit lanes. While the
// offsets lie in first .. first + 62 and the 64 bytes from first inside the row, two byte
// permutes of those bytes put each sample in the low byte of its lane and zero the others;
// otherwise the four bytes at each offset are gathered.
KEL_SCALE_VBMI void sixteen_pairs(const unsigned char* row, std::uint64_t row_samples,
                                  __m512i offsets, std::uint64_t first, std::uint64_t last,
                                  __m512i& left, __m512i& right) {
    if (last + 1 - first < 64 && first + 64 <= row_samples) {
        constexpr __mmask64 low_bytes = 0x1111111111111111ull;
        const __m512i window = _mm512_loadu_si512(row + first);
        const __m512i relative =
            _mm512_sub_epi32(offsets, _mm512_set1_epi32(static_cast<int>(first)));
        left = _mm512_maskz_permutexvar_epi8(low_bytes, relative, window);
        right = _mm512_maskz_permutexvar_epi8(
            low_bytes, _mm512_add_epi32(relative, _mm512_set1_epi32(1)), window);
        return;
    }
    const __m512i read =
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all16, offsets, row, 1);
    const __m512i bytes = _mm512_set1_epi32(0xFF);
    left = _mm512_and_si512(read, bytes);
    right = _mm512_and_si512(_mm512_maskz_srli_epi32(all16, read, 8), bytes);
}

// Sixteen pixels a step of one channel, the arithmetic of blend_eight.
KEL_SCALE_VBMI std::uint64_t one_channel_vbmi(const unsigned char* row, std::uint64_t row_samples,
                                              const long* positions, std::uint64_t count,
                                              unsigned char* out) {
    const __m512i mask = _mm512_set1_epi32(kOne - 1);
    const __m512i one = _mm512_set1_epi32(kOne);
    const __m512i half = _mm512_set1_epi32(kHalf);
    // The low 32 bits of the eight 64-bit values of one vector, then of the other.
    const __m512i low_halves_of =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    std::uint64_t i = 0;
    // The step's second eight fitting is enough: the offsets only grow.
    for (; i + 16 <= count && fits(positions, i + 8, 1, row_samples); i += 16) {
        const __m512i a = _mm512_loadu_si512(positions + i);
        const __m512i b = _mm512_loadu_si512(positions + i + 8);
        const __m512i offsets =
            _mm512_permutex2var_epi32(_mm512_maskz_srli_epi64(all8, a, 24), low_halves_of,
                                      _mm512_maskz_srli_epi64(all8, b, 24));
        const __m512i weights =
            _mm512_and_si512(_mm512_permutex2var_epi32(a, low_halves_of, b), mask);
        __m512i left;
        __m512i right;
        sixteen_pairs(row, row_samples, offsets, static_cast<std::uint64_t>(positions[i] >> 24),
                      static_cast<std::uint64_t>(positions[i + 15] >> 24), left, right);
        const __m512i sum = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(left, _mm512_sub_epi32(one, weights)),
                             _mm512_mullo_epi32(right, weights)),
            half);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm512_maskz_cvtepi32_epi8(all16, _mm512_maskz_srli_epi32(all16, sum, 24)));
    }
    return i;
}

std::uint64_t avx2_loop(const unsigned char* row, std::uint64_t row_samples, const long* positions,
                        std::uint64_t count, std::uint64_t channels, unsigned char* out) {
    if (!cpu_has_avx2() || row_samples >= (std::uint64_t{1} << 31)) {
        return 0;
    }
    if (channels == 1) {
        return one_channel(row, row_samples, positions, count, out);
    }
    return channels == 3 ? three_channels(row, row_samples, positions, count, out) : 0;
}

std::uint64_t vbmi_loop(const unsigned char* row, std::uint64_t row_samples, const long* positions,
                        std::uint64_t count, std::uint64_t channels, unsigned char* out) {
    if (!cpu_has_avx512_vbmi() || row_samples >= (std::uint64_t{1} << 31) || channels != 1) {
        return 0;
    }
    return one_channel_vbmi(row, row_samples, positions, count, out);
}

}  // namespace

LinearBytesLoops kel_scale_li_bytes_loops() {
    return {cpu_has_avx2() ? &avx2_loop : nullptr, cpu_has_avx512_vbmi() ? &vbmi_loop : nullptr};
}

std::uint64_t kel_scale_li_bytes_vector(const unsigned char* row, std::uint64_t row_samples,
                                        const long* positions, std::uint64_t count,
                                        std::uint64_t channels, unsigned char* out) {
    const std::uint64_t wide = vbmi_loop(row, row_samples, positions, count, channels, out);
    return wide + avx2_loop(row, row_samples, positions + wide, count - wide, channels,
                            out + wide * channels);
}

#else

LinearBytesLoops kel_scale_li_bytes_loops() { return {nullptr, nullptr}; }

std::uint64_t kel_scale_li_bytes_vector(const unsigned char*, std::uint64_t, const long*,
                                        std::uint64_t, std::uint64_t, unsigned char*) {
    return 0;
}

#endif

}  // namespace kel
