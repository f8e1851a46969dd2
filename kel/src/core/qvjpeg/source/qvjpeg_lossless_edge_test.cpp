// Lossless edge cases: the table builder, damaged and truncated streams, markers between
// intervals, impossible scans and streams that end early.
#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"

namespace {

using qvjpeg_testing::decode_lossless;
using qvjpeg_testing::encode_lossless;
using qvjpeg_testing::LosslessParams;
using Bytes = std::vector<std::uint8_t>;

std::vector<int> code_lengths(const std::uint8_t* bits, const std::uint8_t* values) {
    std::vector<int> lengths(17, 0);
    for (int l = 1, k = 0; l <= 16; ++l)
        for (int j = 0; j < bits[l - 1]; ++j) lengths[values[k++]] = l;
    return lengths;
}

TEST(LosslessTables, BuiltFromCategoryCounts) {
    struct Case {
        std::vector<std::uint32_t> counts;
        std::vector<int> lengths;
    } const cases[] = {
        {{500}, {1}},
        {{9, 4}, {1, 2}},
        {{0, 0, 0, 0, 7, 7, 7, 7}, {0, 0, 0, 0, 4, 3, 2, 2}},
    };
    for (const Case& c : cases) {
        std::uint32_t counts[17] = {};
        std::copy(c.counts.begin(), c.counts.end(), counts);
        std::uint8_t bits[16] = {}, values[17] = {};
        ASSERT_EQ(qvjpeg::encodeHuffmanRawTableInitForLossless(counts, bits, values), 1);
        std::vector<int> expected(17, 0);
        std::copy(c.lengths.begin(), c.lengths.end(), expected.begin());
        EXPECT_EQ(code_lengths(bits, values), expected);
    }
}

TEST(LosslessTables, AllSeventeenCategoriesLeaveTheAllOnesCodeUnused) {
    std::uint32_t counts[17];
    for (int k = 0; k < 17; ++k) counts[k] = 1u << (17 - k);
    std::uint8_t bits[16] = {}, values[17] = {};
    ASSERT_EQ(qvjpeg::encodeHuffmanRawTableInitForLossless(counts, bits, values), 1);
    const std::vector<int> lengths = code_lengths(bits, values);
    double kraft = 0;
    for (int k = 0; k < 17; ++k) {
        ASSERT_GE(lengths[k], 1) << k;
        ASSERT_LE(lengths[k], 16) << k;
        kraft += 1.0 / (1 << lengths[k]);
    }
    EXPECT_LT(kraft, 1.0);
}

LosslessParams params(std::uint32_t channels, std::uint32_t precision, int predictor) {
    LosslessParams p;
    p.width = 27;
    p.height = 14;
    p.channels = channels;
    p.precision = precision;
    p.predictor = predictor;
    return p;
}

std::vector<std::uint16_t> image(const LosslessParams& p) {
    return qvjpeg_testing::noise_samples(std::uint64_t{p.width} * p.height * p.channels,
                                         static_cast<int>(p.precision), p.width + p.precision);
}

// Damage must never read outside the buffers (the sanitizers watch); whatever decodes, decodes.
TEST(LosslessDamage, TruncatedAndBitFlippedStreamsStayInBounds) {
    std::vector<LosslessParams> all = {params(1, 8, 1), params(1, 16, 1), params(3, 8, 7),
                                       params(1, 12, 4), params(3, 16, 1)};
    all[2].restart = 27;
    all[3].optimize = true;
    for (const LosslessParams& p : all) {
        const Bytes stream = encode_lossless(image(p), p).bytes;
        for (std::size_t cut = 97; cut < stream.size(); cut += 97)
            decode_lossless(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
        for (std::size_t at = 40; at < stream.size(); at += 13) {
            Bytes flipped = stream;
            flipped[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
            decode_lossless(flipped);
        }
    }
}

// Offset of the first byte after the scan header (SOS has Ns = 1 or 3 here).
std::size_t scan_data(const Bytes& s) {
    for (std::size_t i = 2; i + 3 < s.size();) {
        const std::size_t length = (s[i + 2] << 8) | s[i + 3];
        if (s[i + 1] == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

TEST(LosslessMarkers, FillBytesBeforeRestartMarkersAndImpossibleScans) {
    LosslessParams p = params(1, 8, 1);
    p.restart = p.width;
    const auto source = image(p);
    const Bytes stream = encode_lossless(source, p).bytes;
    Bytes filled(stream.begin(), stream.begin() + static_cast<long>(scan_data(stream)));
    for (std::size_t i = filled.size(); i < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7)
            filled.insert(filled.end(), {0xFF, 0xFF, 0xFF});
        filled.push_back(stream[i]);
    }
    const auto decoded = decode_lossless(filled);
    EXPECT_EQ(decoded.process, 1);
    EXPECT_EQ(decoded.samples, source);

    // Al is the last byte of the scan header: a point transform of 8 at precision 8.
    Bytes impossible = stream;
    impossible[scan_data(stream) - 1] = 8;
    EXPECT_EQ(decode_lossless(impossible).start, -13);
    // A selection value above 7.
    Bytes predictor = stream;
    predictor[scan_data(stream) - 3] = 8;
    EXPECT_EQ(decode_lossless(predictor).start, -2);
}

// A stream ended early, optimised or not, is written for the lines received.
TEST(LosslessEncoder, EarlyEndCodesTheLinesReceived) {
    for (bool optimize : {false, true}) {
        LosslessParams p = params(3, 12, 5);
        p.optimize = optimize;
        p.lines = 6;
        const auto source = image(p);
        const auto coded = encode_lossless(source, p);
        ASSERT_EQ(coded.end, 1) << optimize;
        const auto decoded = decode_lossless(coded.bytes);
        ASSERT_EQ(decoded.process, 1);
        EXPECT_EQ(decoded.height, 6u);
        EXPECT_EQ(decoded.samples,
                  std::vector<std::uint16_t>(source.begin(), source.begin() + 6 * 27 * 3));
    }
}

TEST(LosslessEncoder, OptimisedColourTablesAreSelectedPerComponent) {
    LosslessParams p = params(3, 8, 2);
    p.optimize = true;
    qvjpeg_table_positions positions{};
    p.positions = &positions;
    const Bytes stream = encode_lossless(image(p), p).bytes;
    // Each DC table's position follows its identifier byte.
    const std::uint64_t dc[3] = {positions.dc0, positions.dc1, positions.dc2};
    for (int k = 0; k < 3; ++k) {
        ASSERT_GT(dc[k], 0u);
        EXPECT_EQ(stream[dc[k] - 1], k);
    }
    const std::size_t data = scan_data(stream);
    // Ns, then (Cs, TdTa) per component, then Ss, Se, AhAl.
    const std::size_t selectors = data - 3 - 6;
    EXPECT_EQ(stream[selectors + 1], 0x00);
    EXPECT_EQ(stream[selectors + 3], 0x10);
    EXPECT_EQ(stream[selectors + 5], 0x20);
}

// The optimised store keeps every difference of the page: one beyond the memory limit is
// refused at the start, before anything that size is allocated.
TEST(LosslessEncoder, OptimisedStoreAboveTheMemoryLimitIsRefused) {
    LosslessParams p = params(3, 16, 1);
    p.width = p.height = 60000;
    p.lines = 0;
    p.optimize = true;
    EXPECT_EQ(encode_lossless({}, p).start, -1);
    p.optimize = false;
    EXPECT_EQ(encode_lossless({}, p).start, 1);
}

}  // namespace
