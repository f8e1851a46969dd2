// Transform stage: accuracy of the forward and inverse DCT by the IEEE 1180-1990 procedure,
// bounded by what libjpeg-turbo's fast integer DCT reaches on the same blocks; the exact
// cases of the quantisation tables, the reduced transforms and the Huffman code assignment.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"

// libjpeg-turbo's portable fast integer transforms (exported, declared in its private header).
extern "C" {
// These signatures must match the library's own, because the linker does not check C functions for
// it.
void jpeg_fdct_ifast(short* data);
void jpeg_idct_ifast(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
                     JSAMPARRAY output_buf, JDIMENSION output_col);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The smaller weight for k = 0 gives each basis row unit length, so the transpose is the inverse.
double c_of(int k) { return k == 0 ? std::sqrt(0.5) : 1.0; }

// Basis of the orthonormal 8-point DCT: basis[k][x] = c(k) cos((2x + 1) k pi / 16) / 2.
struct Basis {
    double m[8][8];
    Basis() {
        for (int k = 0; k < 8; ++k)
            for (int x = 0; x < 8; ++x)
                m[k][x] = c_of(k) * std::cos((2 * x + 1) * k * kPi / 16) / 2;
    }
};
const Basis kBasis;

// out = B in B^t (forward) or B^t in B (inverse), in double precision, separably.
void exact_transform(const double* in, double* out, bool inverse) {
    // Rows first, then columns. For the forward transform tmp[r * 8 + k] holds frequency k of row
    // r; swapping the two indices of the basis turns the same loops into the inverse.
    double tmp[64];
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            double s = 0;
            for (int x = 0; x < 8; ++x)
                s += in[r * 8 + x] * (inverse ? kBasis.m[x][k] : kBasis.m[k][x]);
            tmp[r * 8 + k] = s;
        }
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 8; ++c) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                s += tmp[y * 8 + c] * (inverse ? kBasis.m[y][k] : kBasis.m[k][y]);
            out[k * 8 + c] = s;
        }
}

void exact_fdct(const double* in, double* out) { exact_transform(in, out, false); }
void exact_idct(const double* in, double* out) { exact_transform(in, out, true); }

// The scale the fast transforms leave on frequency k, to be divided out or built into a table. It
// is 1 for k = 0 and again for k = 4, and about 1.387 for k = 1.
double aan(int k) { return k == 0 ? 1.0 : std::cos(k * kPi / 16) * std::sqrt(2.0); }

// The IEEE 1180 random generator.
struct Ieee1180Random {
    long seed = 1;
    long next(long low, long high) {
        // The product needs a 64-bit long: a seed below 2^32 times a multiplier just above 2^30
        // stays under 2^63. Every generator starts from seed 1, so each run sees the same blocks.
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFFL;
        const double x = static_cast<double>(seed) / 0xFFFFFFFFL;
        return static_cast<long>(x * (high - low + 1)) + low;
    }
};

// Collects integer errors against the exact result. Peak and mse measure their size. The mean
// keeps signs while adding and drops the sign only at the end, so it shows bias. At least one
// value must be added before either average is read.
struct ErrorStats {
    int peak = 0;
    double sum_sq = 0, sum = 0;
    long n = 0;
    void add(long ours, long exact) {
        const long e = ours - exact;
        peak = std::max<int>(peak, static_cast<int>(std::labs(e)));
        sum_sq += static_cast<double>(e) * e;
        sum += static_cast<double>(e);
        ++n;
    }
    double mse() const { return sum_sq / n; }
    double mean() const { return std::fabs(sum / n); }
};

long clamp(long v, long low, long high) { return std::min(high, std::max(low, v)); }

long round_half_away(double v) {
    // The cast truncates towards zero, so negative values are mirrored first: 2.5 gives 3 and -2.5
    // gives -3.
    return static_cast<long>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct Range {
    long low, high;
};
const Range kRanges[] = {{-256, 255}, {-5, 5}, {-300, 300}};
constexpr int kBlocks = 10000;

// Forward transform and quantisation by table q, against the exact transform quantised alike.
void fdct_errors(const Range& r, const std::int32_t* q, ErrorStats* ours, ErrorStats* turbo) {
    Ieee1180Random rng;
    for (int b = 0; b < kBlocks; ++b) {
        double in[64], exact[64];
        qvjpeg_block block{};
        short fast[64];
        for (int i = 0; i < 64; ++i) {
            const long v = rng.next(r.low, r.high);
            in[i] = static_cast<double>(v);
            block.coef[i] = static_cast<std::int32_t>(v);
            fast[i] = static_cast<short>(v);
        }
        exact_fdct(in, exact);
        // Works in place and leaves three fraction bits in the output, which is why the comparison
        // below divides by 8 * q.
        qvjpeg::_dct_original(nullptr, &block, 0);
        jpeg_fdct_ifast(fast);
        for (int i = 0; i < 64; ++i) {
            // The exact value is quantised by the same rule, so only the transform's own error
            // counts: 24 with q = 16 is 1.5 and becomes 2.
            const long want = round_half_away(exact[i] / q[i]);
            ours->add(round_half_away(static_cast<double>(block.coef[i]) / (8.0 * q[i])), want);
            // The library's output also carries the row and column scale of each frequency, so
            // both factors are divided out here.
            const double scale = 8.0 * q[i] * aan(i / 8) * aan(i % 8);
            turbo->add(round_half_away(fast[i] / scale), want);
        }
    }
}

// libjpeg-turbo's fast inverse DCT writes range-limited 8-bit samples; a table that keeps
// the low 8 bits lets the result be unwrapped around the exact value.
struct TurboIdct {
    // The transform looks up its result, masked to 10 bits, 128 entries past the table's base.
    // With the base at 256, the last index is 256 + 128 + 1023 = 1407, exactly the end of these
    // 1408 entries.
    std::vector<JSAMPLE> range = std::vector<JSAMPLE>(5 * 256 + 128);
    short multipliers[64];
    jpeg_decompress_struct cinfo{};
    jpeg_component_info comp{};
    TurboIdct() {
        for (int i = 0; i < 1024; ++i)
            range[256 + 128 + i] = static_cast<JSAMPLE>((i + 128) & 0xFF);
        // This and dct_table are the only library fields filled in. Both point into this object,
        // so a copy would still refer to the original's arrays.
        cinfo.sample_range_limit = range.data() + 256;
        for (int i = 0; i < 64; ++i)
            multipliers[i] = static_cast<short>((qvjpeg::scale4dct_table()[i] + 2048) >> 12);
        comp.dct_table = multipliers;
    }
    void run(const short* coef, long* out, const long* exact) {
        JSAMPLE rows[8][8];
        JSAMPROW ptrs[8];
        for (int i = 0; i < 8; ++i) ptrs[i] = rows[i];
        jpeg_idct_ifast(&cinfo, &comp, const_cast<JCOEFPTR>(coef), ptrs, 0);
        for (int i = 0; i < 64; ++i) {
            const long wrapped = rows[i / 8][i % 8] - 128;
            // The sample is known only modulo 256, so the multiple of 256 nearest the exact value
            // is restored. For an exact 200 the sample is 72, which centres to -56; the difference
            // -256 reduces to 0 and 200 comes out. This holds as long as the real error is below
            // 128.
            long d = (wrapped - exact[i]) % 256;
            if (d > 127) d -= 256;
            if (d < -128) d += 256;
            out[i] = exact[i] + d;
        }
    }
};

void idct_errors(const Range& r, ErrorStats* ours, ErrorStats* turbo) {
    Ieee1180Random rng;
    qvjpeg_info info{};
    std::int32_t dequant[64];
    // Quantiser 1 with the scale built in, at 10 fraction bits: the DC entry is 16384 / 16 = 1024.
    for (int i = 0; i < 64; ++i) dequant[i] = (qvjpeg::scale4dct_table()[i] + 8) >> 4;
    TurboIdct fast;
    for (int b = 0; b < kBlocks; ++b) {
        double in[64], coef[64], out[64];
        for (double& v : in) v = static_cast<double>(rng.next(r.low, r.high));
        // The coefficients come from random samples through the exact forward transform, so the
        // inverse sees blocks that could really occur.
        exact_fdct(in, coef);
        qvjpeg_block block{};
        short fast_coef[64];
        double rounded[64];
        for (int i = 0; i < 64; ++i) {
            // Rounded and limited to 12 bits, the form in which both inverse transforms receive
            // them.
            const long c = clamp(round_half_away(coef[i]), -2048, 2047);
            rounded[i] = static_cast<double>(c);
            block.coef[i] = static_cast<std::int32_t>(c) * dequant[i];
            fast_coef[i] = static_cast<short>(c);
        }
        // The reference starts from the rounded coefficients, so the rounding above is not counted
        // as an error of the inverse.
        exact_idct(rounded, out);
        long exact[64], turbo_out[64];
        for (int i = 0; i < 64; ++i) exact[i] = clamp(round_half_away(out[i]), -256, 255);
        qvjpeg::_idct(&info, &block, 0);
        // The exact values are passed in only to undo the wrap to 8 bits.
        fast.run(fast_coef, turbo_out, exact);
        for (int i = 0; i < 64; ++i) {
            // All three results are limited to the same 9-bit range, so an overshoot beyond it
            // does not count as an error.
            ours->add(clamp(block.coef[i], -256, 255), exact[i]);
            turbo->add(clamp(turbo_out[i], -256, 255), exact[i]);
        }
    }
}

// Both fast transforms truncate where an exact one rounds, so their mean errors sit near one
// half; libjpeg-turbo's 16-bit products also overflow on the +-256 and +-300 blocks, which
// only loosens its figures there.
void expect_within(const ErrorStats& ours, const ErrorStats& turbo, const char* what, long low) {
    EXPECT_LE(ours.peak, turbo.peak) << what << " " << low;
    // The limit is relative with a small constant added; without the constant, a reference error
    // close to zero would leave no room at all.
    EXPECT_LE(ours.mse(), turbo.mse() * 1.05 + 0.005)
        << what << " " << low << " turbo " << turbo.mse();
    EXPECT_LE(ours.mean(), turbo.mean() * 1.1 + 0.005)
        << what << " " << low << " turbo " << turbo.mean();
}

TEST(TransformAccuracyTest, ForwardDctWithQuantisation) {
    std::int32_t ones[64];
    std::fill(std::begin(ones), std::end(ones), 1);
    // With a table of ones the errors show the transform at full precision; with the base table
    // they show what is left after real quantisation.
    for (const std::int32_t* q : {static_cast<const std::int32_t*>(ones), qvjpeg::_qTableForB}) {
        for (const Range& r : kRanges) {
            ErrorStats ours, turbo;
            fdct_errors(r, q, &ours, &turbo);
            expect_within(ours, turbo, "fdct", r.low);
        }
    }
}

TEST(TransformAccuracyTest, InverseDct) {
    for (const Range& r : kRanges) {
        ErrorStats ours, turbo;
        idct_errors(r, &ours, &turbo);
        expect_within(ours, turbo, "idct", r.low);
        // A fixed bound besides the comparison, so a poor result from the library cannot excuse a
        // deviation of 2.
        EXPECT_LE(ours.peak, 1) << r.low;
    }
}

TEST(TransformTest, DcOnlyBlockAndOneByOne) {
    qvjpeg_info info{};
    for (const std::int32_t q : {1, 16, 99}) {
        for (const std::int32_t c : {-7, -1, 3, 100}) {
            qvjpeg_block block{};
            // The factor is the quantiser with the DC scale at 10 fraction bits, 1024 for q = 1.
            block.coef[0] = c * ((16384 * q + 8) >> 4);
            qvjpeg::_idct(&info, &block, 0);
            // The transform drops 13 bits and rounds down: c = 100 with q = 1 gives 102400 / 8192
            // = 12.5, hence 12, and c = -7 gives -0.875, hence -1. All 64 samples must equal this.
            const std::int32_t expected = static_cast<std::int32_t>(
                std::floor(static_cast<double>(c) * ((16384 * q + 8) >> 4) / 8192.0));
            for (int i = 0; i < 64; ++i) ASSERT_EQ(block.coef[i], expected) << q << " " << c;
        }
    }
    // Here the input is divided by 8 and rounded down, so -1 stays -1 and 7 becomes 0.
    for (const auto& [in, out] : {std::pair{-1, -1}, std::pair{7, 0}, std::pair{8, 1}}) {
        qvjpeg_block block{};
        block.coef[0] = in;
        qvjpeg::_idct_1x1(&info, &block, 0);
        EXPECT_EQ(block.coef[0], out);
    }
}

// The reduced transforms on a DC-only block give the DC level on their whole output square.
TEST(TransformTest, ReducedTransformsKeepTheDcLevel) {
    qvjpeg_info info{};
    struct {
        void (*idct)(qvjpeg_info*, qvjpeg_block*, int);
        int side;
    } const cases[] = {{qvjpeg::_idct_4x4, 4}, {qvjpeg::_idct_2x2, 2}};
    for (const auto& c : cases) {
        qvjpeg_block block{};
        block.coef[0] = 80;  // dequantised by a plain copy: 80 / 8 = 10
        block.coef[9] = 0;
        c.idct(&info, &block, 0);
        // The reduced values stay in the top left of the 8x8 block, so rows are still 8 apart.
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) EXPECT_EQ(block.coef[y * 8 + x], 10) << c.side;
        // The transform overwrote the block, so it is cleared before the second input.
        block = {};
        block.coef[0] = 80;
        block.coef[1] = 40;  // a horizontal ramp: left outputs above right ones
        c.idct(&info, &block, 0);
        // The first horizontal frequency is positive on the left and negative on the right, so
        // reversed columns would fail here.
        EXPECT_GT(block.coef[0], block.coef[c.side - 1]);
    }
}

TEST(QuantisationTest, QualityTables) {
    // Each case states the table a quality must give in terms of the base value. Quality 75 halves
    // it, rounding up, so 11 becomes 6; quality 0 doubles it but stops at 255.
    struct Case {
        std::uint32_t quality;
        std::int32_t (*expected)(std::int32_t base);
    } const cases[] = {
        {50, [](std::int32_t b) { return b; }},
        {100, [](std::int32_t) { return 1; }},
        {0, [](std::int32_t b) { return std::min(2 * b, 255); }},
        {75, [](std::int32_t b) { return std::max(1, (b + 1) / 2); }},
    };
    for (const Case& c : cases) {
        qvjpeg_info info{};
        info.alloc = qvjpeg_malloc_internal;
        info.free = qvjpeg_free_internal;
        info.color_difference = 1;
        ASSERT_EQ(qvjpeg::_initQuantization(&info, 1, c.quality), 1);
        ASSERT_EQ(info.n_qtables, 2);
        for (int k = 0; k < 64; ++k) {
            EXPECT_EQ(info.qtable[0].value[k], c.expected(qvjpeg::_qTableForB[k])) << c.quality;
            EXPECT_EQ(info.qtable[1].value[k], c.expected(qvjpeg::_qTableForC[k])) << c.quality;
        }
        // The multipliers quantise exactly like the division, far beyond any 8-bit coefficient.
        for (int k = 0; k < 64; ++k) {
            const std::uint64_t q = static_cast<std::uint64_t>(info.qtable[1].value[k]);
            const std::uint64_t reciprocal = info.qtable[1].reciprocal[k];
            std::uint64_t mismatches = 0;
            for (std::uint64_t m = 0; m < 40000; ++m) {
                // Adding half the divisor first turns the truncating division into rounding: m =
                // 100 with q = 17 gives x = 108 and the quotient 6.
                const std::uint64_t x = m + q / 2;
                // The reciprocal has 31 fraction bits, so the shift replaces a division. The
                // reciprocal is inexact for most divisors, and the loop checks that this never
                // shows in a quotient.
                mismatches += ((x * reciprocal) >> 31) != x / q;
            }
            EXPECT_EQ(mismatches, 0u) << q;
        }
        EXPECT_EQ(info.qtable_index[0], 0);
        EXPECT_EQ(info.qtable_index[1], 1);
        // Releases the tables before the context goes out of scope, once for each quality.
        qvjpeg::_termQuantization(&info);
    }
    // The scale factors have 25 fraction bits: 33554432 is 1.0 at quality 50, quality 0 has 2.0,
    // 75 has 0.5 and 100 has 0, which leaves the lower limit of 1 to fill the table.
    EXPECT_EQ(qvjpeg::_qFactorFixed[0], 67108864);
    EXPECT_EQ(qvjpeg::_qFactorFixed[50], 33554432);
    EXPECT_EQ(qvjpeg::_qFactorFixed[75], 16777216);
    EXPECT_EQ(qvjpeg::_qFactorFixed[100], 0);
    // Row scale times column scale at 14 fraction bits: 16384 for u = v = 0, and 22725 for u = 0,
    // v = 1.
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(qvjpeg::scale4dct_table()[u * 8 + v], std::lround(16384 * aan(u) * aan(v)));
}

TEST(QuantisationTest, DecoderRefusesMissingOrZeroTables) {
    qvjpeg_info info{};
    info.alloc = qvjpeg_malloc_internal;
    info.free = qvjpeg_free_internal;
    info.channels = 1;
    info.scale_denom = 1;
    ASSERT_EQ(qvjpeg::_initIdct(&info), 1);
    qvjpeg_qtable table{};
    for (auto& v : table.value) v = 2;
    info.qtable = &table;
    info.n_qtables = 1;
    // The table lives on the stack, so the context must not try to free it.
    info.qtables_borrowed = 1;
    // One past the only table present, so the component refers to a table the stream never
    // supplied.
    info.qtable_index[0] = 1;
    EXPECT_EQ(qvjpeg::_initQuantization(&info, 0, 0), -13);
    info.qtable_index[0] = 0;
    // A single zero entry is enough to refuse a table that is otherwise present.
    table.value[5] = 0;
    EXPECT_EQ(qvjpeg::_initQuantization(&info, 0, 0), -13);
    table.value[5] = 2;
    ASSERT_EQ(qvjpeg::_initQuantization(&info, 0, 0), 1);
    // The entry 2 times the scale 22725, rounded from 14 to 10 fraction bits: 45458 >> 4 = 2841.
    EXPECT_EQ(info.dequantize[1], (22725 * 2 + 8) >> 4);
    // The same table that was just accepted is refused once it is marked as 16-bit, with a code of
    // its own.
    info.qtable_16bit = 1;
    EXPECT_EQ(qvjpeg::_initQuantization(&info, 0, 0), -50);
    qvjpeg::_termQuantization(&info);
    // Only 1, 2, 4 and 8 are valid denominators.
    info.scale_denom = 3;
    EXPECT_EQ(qvjpeg::_initIdct(&info), -2);
}

TEST(HuffmanInfoTest, AnnexCodesAndRefusals) {
    qvjpeg_info info{};
    info.alloc = qvjpeg_malloc_internal;
    info.free = qvjpeg_free_internal;
    qvjpeg_huffman_info dc{};
    ASSERT_EQ(qvjpeg::_makeHuffmanInfo(&info, &dc, qvjpeg::_defaultLengthTableForDCBrightness,
                                       qvjpeg::_defaultValueTableForDCBrightness, 17),
              1);
    EXPECT_EQ(dc.code_table[0].length, 2);
    EXPECT_EQ(dc.code_table[0].code, 0b00u);
    EXPECT_EQ(dc.code_table[11].length, 9);
    // Value 11 has the longest code, eight 1 bits and a 0. The code of nine 1 bits stays
    // unassigned.
    EXPECT_EQ(dc.code_table[11].code, 0b111111110u);
    EXPECT_EQ(dc.n_values, 12);
    EXPECT_EQ(dc.max_code[1], 0);
    EXPECT_EQ(dc.min_code[2], 2);
    // These arrays are indexed by code length minus one. Length 3 has the five codes 010 to 110,
    // so its range is 2 to 6, and its first value has index 1 because the single 2-bit code comes
    // before it.
    EXPECT_EQ(dc.max_code[2], 6);
    EXPECT_EQ(dc.first_value_index[2], 1);
    // No code has length 1, and a maximum of -1 lies below every code, so a comparison can never
    // match there.
    EXPECT_EQ(dc.max_code[0], -1);

    std::uint8_t counts[16] = {0, 1};
    const std::uint8_t seventeen[1] = {17};
    // The last argument limits the values: with 17, only 0 to 16 are allowed.
    EXPECT_EQ(qvjpeg::_makeHuffmanInfo(&info, &dc, counts, seventeen, 17), -2);
    // dc held a valid table before this call, and a refusal must not leave the old pointer behind.
    EXPECT_EQ(dc.code_table, nullptr);
    // Two bits can form only four codes, so twenty of that length cannot exist. The values below
    // stay under 17, so they are not out of range themselves.
    counts[1] = 20;
    std::uint8_t values[20] = {};
    for (int i = 0; i < 20; ++i) values[i] = static_cast<std::uint8_t>(i % 17);
    EXPECT_EQ(qvjpeg::_makeHuffmanInfo(&info, &dc, counts, values, 17), -2);

    const std::uint8_t none[16] = {};
    // A table without any codes is accepted. Each length then gets the empty range from 0 to -1.
    ASSERT_EQ(qvjpeg::_makeHuffmanInfo(&info, &dc, none, values, 17), 1);
    EXPECT_EQ(dc.n_values, 0);
    for (int l = 0; l < 16; ++l) {
        EXPECT_EQ(dc.min_code[l], 0);
        EXPECT_EQ(dc.max_code[l], -1);
    }
    qvjpeg::_destroyHuffmanInfo(&info, &dc);
}

}  // namespace
