/*
 * Turns three separate byte planes into interleaved three-byte pixels, 16 or 32 pixels a step,
 * using tables built at compile time that say which plane sample lands in which output byte. The
 * CPU feature checks decide which of the SSSE3, AVX2 and AVX-512 VBMI builds are offered, and the
 * widest one offered is chosen on the first call and kept. Each build stops at the last whole
 * group of 16 pixels and returns the count done, so the scalar remainder is left to the caller.
 */
#include "kel/src/core/channel/source/kel_interleavebytes.h"

#include <immintrin.h>

#include <algorithm>

#include "kel/src/framework/base/public/kel_cpufeatures.h"

namespace kel::channel {

namespace {

// The byte shuffle that places plane `plane`'s samples in output bytes 16 * part .. + 15 of a
// group of 16 pixels (0x80 elsewhere, which gives zero).
struct PlaneMasks {
    // The load in load_masks() is an aligned one. Rows are 16 bytes long, so aligning the whole
    // array aligns each row as well.
    alignas(16) unsigned char bytes[3][3][16];  // [part][plane][byte]

    constexpr PlaneMasks() : bytes{} {
        for (int part = 0; part < 3; ++part) {
            for (int plane = 0; plane < 3; ++plane) {
                for (int p = 0; p < 16; ++p) {
                    const int q = 16 * part + p;
                    // Output byte q belongs to pixel q / 3 and plane q % 3. For part 1, p = 2: q =
                    // 18, so plane 0 supplies its sample 6 and the other two planes hold 0x80
                    // there.
                    bytes[part][plane][p] =
                        q % 3 == plane ? static_cast<unsigned char>(q / 3) : 0x80;
                }
            }
        }
    }
};

constexpr PlaneMasks masks;

// Pixels x .. x + 15 of the three planes into output bytes 3 * x .. 3 * x + 47.
__attribute__((target("ssse3"), always_inline)) inline void group_ssse3(
    const __m128i (&m)[3][3], const unsigned char* r, const unsigned char* g,
    const unsigned char* b, unsigned char* out, std::uint64_t x) {
    // Sixteen samples are read from each plane, so x + 16 must not exceed the width. The loads and
    // stores are unaligned because callers promise no alignment.
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    unsigned char* o = out + 3 * x;
    for (int part = 0; part < 3; ++part) {
        // An output byte is picked by exactly one of the three shuffles and is zero in the other
        // two, so OR merges them without mixing samples.
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(vr, m[part][0]), _mm_shuffle_epi8(vg, m[part][1])),
            _mm_shuffle_epi8(vb, m[part][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16 * part), v);
    }
}

// Pixels x .. x + 31: each 128-bit lane shuffles one group of 16 as group_ssse3() does, then
// the lanes are put in output order (group 0's three parts, then group 1's).
__attribute__((target("avx2"), always_inline)) inline void pair_avx2(
    const __m256i (&m)[3][3], const unsigned char* r, const unsigned char* g,
    const unsigned char* b, unsigned char* out, std::uint64_t x) {
    const __m256i vr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x));
    const __m256i vg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    __m256i part[3];
    for (int k = 0; k < 3; ++k) {
        part[k] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(vr, m[k][0]), _mm256_shuffle_epi8(vg, m[k][1])),
            _mm256_shuffle_epi8(vb, m[k][2]));
    }
    unsigned char* o = out + 3 * x;
    // The low lane of part[k] holds output part k of the first 16 pixels, the high lane part k of
    // the next 16. The six lanes must leave as low 0, low 1, low 2, high 0, high 1, high 2.
    // Selector 0x20 joins the low lanes of parts 0 and 1, blend 0x0F takes the low lane from part
    // 2 and the high one from part 0, and 0x31 joins the high lanes of parts 1 and 2.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                        _mm256_permute2x128_si256(part[0], part[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32),
                        _mm256_blend_epi32(part[0], part[2], 0x0F));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64),
                        _mm256_permute2x128_si256(part[1], part[2], 0x31));
}

void load_masks(__m128i (&m)[3][3]) {
    for (int part = 0; part < 3; ++part) {
        for (int plane = 0; plane < 3; ++plane) {
            m[part][plane] =
                _mm_load_si128(reinterpret_cast<const __m128i*>(masks.bytes[part][plane]));
        }
    }
}

// One group of 16 pixels a step.
__attribute__((target("ssse3"))) std::uint64_t interleave_3_bytes_ssse3(const unsigned char* r,
                                                                        const unsigned char* g,
                                                                        const unsigned char* b,
                                                                        unsigned char* out,
                                                                        std::uint64_t width) {
    __m128i m[3][3];
    load_masks(m);
    std::uint64_t x = 0;
    for (; x + 16 <= width; x += 16) {
        group_ssse3(m, r, g, b, out, x);
    }
    return x;
}

// Pairs of groups, then one group while one fits.
__attribute__((target("avx2"))) std::uint64_t interleave_3_bytes_avx2(const unsigned char* r,
                                                                      const unsigned char* g,
                                                                      const unsigned char* b,
                                                                      unsigned char* out,
                                                                      std::uint64_t width) {
    __m128i m[3][3];
    load_masks(m);
    __m256i m2[3][3];
    for (int part = 0; part < 3; ++part) {
        for (int plane = 0; plane < 3; ++plane) {
            // _mm256_shuffle_epi8 indexes within its own 128-bit lane, so both lanes need the same
            // 16-byte mask.
            m2[part][plane] = _mm256_broadcastsi128_si256(m[part][plane]);
        }
    }
    std::uint64_t x = 0;
    for (; x + 32 <= width; x += 32) {
        pair_avx2(m2, r, g, b, out, x);
    }
    // Fewer than 32 pixels are left here, so one group at most fits. For width 63 the loop stops
    // at 32, this step reaches 48, and 15 pixels stay with the caller.
    if (x + 16 <= width) {
        group_ssse3(m, r, g, b, out, x);
        x += 16;
    }
    return x;
}

// For output bytes 32 * part .. + 31 of 32 pixels: where each byte comes from in the red
// plane (0-31) or the green one (32-63), where in the blue plane, and which bytes are blue.
struct PermuteTables {
    alignas(32) unsigned char red_green[3][32];
    alignas(32) unsigned char blue[3][32];
    unsigned blue_bytes[3];

    constexpr PermuteTables() : red_green{}, blue{}, blue_bytes{} {
        for (int part = 0; part < 3; ++part) {
            for (int p = 0; p < 32; ++p) {
                const int q = 32 * part + p;
                const auto pixel = static_cast<unsigned char>(q / 3);
                // Adding 32 selects the second register of the two-register permute. For part 1: p
                // = 1 is q = 33, red sample 11, index 11; p = 2 is q = 34, green sample 11, index
                // 43. Blue positions get a red index too, which does no harm because part_vbmi()
                // replaces those bytes.
                red_green[part][p] = q % 3 == 1 ? static_cast<unsigned char>(32 + pixel) : pixel;
                blue[part][p] = pixel;
                // Bit p is set where output byte p is blue. In part 0 these are bytes 2, 5, 8 and
                // so on up to 29.
                blue_bytes[part] |= q % 3 == 2 ? 1U << p : 0;
            }
        }
    }
};

constexpr PermuteTables permutes;

// Byte permutes of two 256-bit registers: AVX-512 VBMI on 256-bit lanes.
#define KEL_VBMI_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi"

// Output part `part` (bytes 32 * part .. + 31) of 32 pixels of the three planes.
__attribute__((target(KEL_VBMI_TARGET), always_inline)) inline __m256i part_vbmi(
    const __m256i (&red_green)[3], const __m256i (&blue)[3], __m256i vr, __m256i vg, __m256i vb,
    int part) {
    // The inner permute fills the red and green bytes from vr and vg. The masked permute then
    // overwrites just the bytes flagged in blue_bytes with samples of vb and keeps the rest.
    return _mm256_mask_permutexvar_epi8(_mm256_permutex2var_epi8(vr, red_green[part], vg),
                                        permutes.blue_bytes[part], blue[part], vb);
}

// 32 pixels a step, then a group of 16 left as one step whose loads and stores past it are
// masked off.
__attribute__((target(KEL_VBMI_TARGET))) std::uint64_t interleave_3_bytes_avx512_vbmi(
    const unsigned char* r, const unsigned char* g, const unsigned char* b, unsigned char* out,
    std::uint64_t width) {
    __m256i red_green[3];
    __m256i blue[3];
    for (int part = 0; part < 3; ++part) {
        red_green[part] =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(permutes.red_green[part]));
        blue[part] = _mm256_load_si256(reinterpret_cast<const __m256i*>(permutes.blue[part]));
    }
    std::uint64_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i vr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x));
        const __m256i vg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        for (int part = 0; part < 3; ++part) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x + 32 * part),
                                part_vbmi(red_green, blue, vr, vg, vb, part));
        }
    }
    // The loop leaves fewer than 32 pixels, so either one group of 16 remains to be done or
    // nothing.
    if (x + 16 > width) {
        return x;
    }
    // Only the low 16 bytes of each plane are loaded. The masked-off bytes become zero and cannot
    // fault, so the planes may end right after this group.
    const __mmask32 in = 0xFFFF;
    const __m256i vr = _mm256_maskz_loadu_epi8(in, r + x);
    const __m256i vg = _mm256_maskz_loadu_epi8(in, g + x);
    const __m256i vb = _mm256_maskz_loadu_epi8(in, b + x);
    // 16 pixels are 48 output bytes: the first part whole, half of the second.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x),
                        part_vbmi(red_green, blue, vr, vg, vb, 0));
    // Only output bytes 32 to 47 of the group are stored. The last one, byte 47, comes from pixel
    // 15, so no index used here reaches the zeroed half of the registers.
    _mm256_mask_storeu_epi8(out + 3 * x + 32, 0xFFFF, part_vbmi(red_green, blue, vr, vg, vb, 1));
    return x + 16;
}

// Stands in when the CPU offers none of the builds. Reporting zero pixels done hands the whole row
// to the caller and spares interleave_3_bytes_vector() a null check.
std::uint64_t no_vector_path(const unsigned char*, const unsigned char*, const unsigned char*,
                             unsigned char*, std::uint64_t) {
    return 0;
}

Interleave3Bytes widest() {
    const Interleave3BytesPaths paths = interleave_3_bytes_paths();
    return paths.avx512_vbmi != nullptr ? paths.avx512_vbmi
           : paths.avx2 != nullptr      ? paths.avx2
           : paths.ssse3 != nullptr     ? paths.ssse3
                                        : &no_vector_path;
}

}  // namespace

Interleave3BytesPaths interleave_3_bytes_paths() {
    return Interleave3BytesPaths{cpu_has_ssse3() ? &interleave_3_bytes_ssse3 : nullptr,
                                 cpu_has_avx2() ? &interleave_3_bytes_avx2 : nullptr,
                                 cpu_has_avx512_vbmi() ? &interleave_3_bytes_avx512_vbmi : nullptr};
}

std::uint64_t interleave_3_bytes_vector(const unsigned char* r, const unsigned char* g,
                                        const unsigned char* b, unsigned char* out,
                                        std::uint64_t width) {
    // The function-local static is initialised once, even with concurrent first calls, so the CPU
    // checks are not repeated for each row.
    static const Interleave3Bytes interleave = widest();
    return interleave(r, g, b, out, width);
}

}  // namespace kel::channel
