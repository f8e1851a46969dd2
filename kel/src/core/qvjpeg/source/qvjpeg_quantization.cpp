// Quantisation tables: the built-in tables scaled by quality (encoder) and the dequantisation
// multipliers of the fast inverse DCT (decoder).
#include <array>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Entry q: 2 - q/50 in units of 2^-25, each step in single precision.
constexpr std::array<std::int32_t, 101> make_quality_factors() {
    // One entry for each quality from 0 to 100 makes 101 entries, and init_encoder_tables indexes
    // them directly by quality. Quality 50 gives a ratio of 1 and so 33554432, a factor of exactly
    // 1; quality 75 gives 16777216, a factor of one half; quality 100 gives 0. The largest entry,
    // 67108864 at quality 0, fits in 32 bits.
    std::array<std::int32_t, 101> factors{};
    for (int q = 0; q <= 100; ++q) {
        const float ratio = static_cast<float>(q) / 50.0f;
        factors[q] = static_cast<std::int32_t>((2.0f - ratio) * 33554432.0f);
    }
    return factors;
}

constexpr std::array<std::int32_t, 101> kQualityFactors = make_quality_factors();

// Scale factors of the fast inverse DCT, units of 2^-14: 16384 a(u) a(v).
constexpr std::int32_t kScale4dct[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

void fill_reciprocals(qvjpeg_qtable* table) {
    for (int k = 0; k < 64; ++k) {
        const std::uint64_t q = static_cast<std::uint64_t>(table->value[k]);
        // This is 2^31 / q rounded up, so that the quantiser can multiply and shift right by 31
        // instead of dividing. Rounded down, q = 3 would give 715827882, and 3 times that shifted
        // is 0 instead of 1; rounded up it is 715827883 and the result is 1. An entry of 1 gives
        // 2^31, which needs the unsigned type. q must not be zero, which the lower bound in
        // scale_table ensures.
        table->reciprocal[k] = static_cast<std::uint32_t>(((std::uint64_t{1} << 31) + q - 1) / q);
    }
}

void scale_table(qvjpeg_qtable* table, const std::int32_t* base, float factor) {
    for (int k = 0; k < 64; ++k) {
        const float scaled = static_cast<float>(base[k]) * factor + 0.5f;
        std::int32_t value = static_cast<std::int32_t>(scaled);
        // At quality 100 the factor is 0, so the scaled entry truncates to 0 and is raised to 1
        // here; a zero would be a division by zero in fill_reciprocals.
        if (value < 1) value = 1;
        if (value > 255) value = 255;
        table->value[k] = value;
    }
}

int init_encoder_tables(qvjpeg_info* info, std::uint32_t quality) {
    // With colour difference components there are two tables, otherwise all components share table
    // 0.
    const int count = info->color_difference ? 2 : 1;
    info->qtable = static_cast<qvjpeg_qtable*>(qvjpeg_calloc(info, count, sizeof(qvjpeg_qtable)));
    if (!info->qtable) return kNoMemory;
    // The count is set before the reciprocals are allocated, because _termQuantization walks it to
    // release them when a later allocation fails.
    info->n_qtables = count;
    // The fixed-point entry goes back to a plain factor between 0 and 2. quality must lie in 0 to
    // 100, the range of the factor array.
    const float factor = static_cast<float>(_qFactorFixed[quality]) * (1.0f / 33554432.0f);
    for (int t = 0; t < count; ++t) {
        qvjpeg_qtable* table = &info->qtable[t];
        table->reciprocal =
            static_cast<std::uint32_t*>(qvjpeg_malloc(info, 64 * sizeof(std::uint32_t)));
        if (!table->reciprocal) return kNoMemory;
        scale_table(table, _getDefaultQTable(t), factor);
        fill_reciprocals(table);
    }
    // Component 0 uses table 0 and the others table 1 when the image has colour difference
    // components. All four indices are set, whatever the number of channels.
    for (int c = 0; c < 4; ++c) info->qtable_index[c] = (info->color_difference && c > 0) ? 1 : 0;
    return kOk;
}

bool usable_table(const qvjpeg_info* info, int component) {
    const std::int32_t t = info->qtable_index[component];
    // The index is checked against the table count before it is used to address the array.
    if (t < 0 || t >= info->n_qtables || !info->qtable) return false;
    for (int k = 0; k < 64; ++k) {
        if (info->qtable[t].value[k] == 0) return false;
    }
    return true;
}

int init_decoder_tables(qvjpeg_info* info) {
    // The decoder has no use for reciprocals, but _termQuantization releases that pointer for
    // tables that are owned, so it must not hold a leftover value.
    for (int t = 0; t < info->n_qtables && info->qtable; ++t) info->qtable[t].reciprocal = nullptr;
    const int components = static_cast<int>(info->channels < 4 ? info->channels : 4);
    // The tables of all components are checked before anything is allocated, so a bad index or a
    // zero entry leaves no partly filled multipliers.
    for (int c = 0; c < components; ++c) {
        if (!usable_table(info, c)) return kMalformed;
    }
    info->dequantize =
        static_cast<std::int32_t*>(qvjpeg_calloc(info, info->n_qtables, 64 * sizeof(std::int32_t)));
    if (!info->dequantize) return kNoMemory;
    for (int c = 0; c < components; ++c) {
        const std::int32_t t = info->qtable_index[c];
        const std::int32_t* q = info->qtable[t].value;
        // The multipliers are stored by table number, 64 for each table, not by component.
        std::int32_t* d = info->dequantize + 64 * t;
        for (int k = 0; k < 64; ++k) {
            // At full size the transform's scale factors are folded into the multiplier: the
            // product in units of 2^-14 is rounded down to units of 2^-10. For k = 0 and q = 3,
            // (16384 * 3 + 8) >> 4 is 3072, or 3 * 1024. A reduced transform gets the plain table
            // entry.
            d[k] = info->idct_reduction[c] == 1 ? (kScale4dct[k] * q[k] + 8) >> 4 : q[k];
        }
    }
    return kOk;
}

}  // namespace

const std::int32_t _qTableForB[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                      58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                      22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                      77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                      103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};

const std::int32_t _qTableForC[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

const std::int32_t* const _qFactorFixed = kQualityFactors.data();

int _initQuantization(qvjpeg_info* info, int mode, std::uint32_t quality) {
    // Tables with 16-bit entries are refused in both directions before any allocation.
    if (info->qtable_16bit) return kUnsupported;
    // Mode 1 selects the encoder; any other mode is the decoder, which ignores quality.
    return mode == 1 ? init_encoder_tables(info, quality) : init_decoder_tables(info);
}

void _termQuantization(qvjpeg_info* info) {
    // Borrowed tables stay untouched, along with their count, while the multipliers below are
    // released in either case.
    if (!info->qtables_borrowed) {
        // The reciprocals go first, because their pointers live in the table array that is
        // released next.
        for (int t = 0; t < info->n_qtables && info->qtable; ++t)
            qvjpeg_free(info, info->qtable[t].reciprocal);
        qvjpeg_free(info, info->qtable);
        info->qtable = nullptr;
        info->n_qtables = 0;
        info->qtable_16bit = 0;
    }
    qvjpeg_free(info, info->dequantize);
    info->dequantize = nullptr;
}

const std::int32_t* _getDefaultQTable(int chrominance) {
    return chrominance == 0 ? _qTableForB : _qTableForC;
}

const std::int32_t* _getZigzagTable() { return kZigzagOrder; }

const std::int32_t* scale4dct_table() { return kScale4dct; }

}  // namespace qvjpeg
