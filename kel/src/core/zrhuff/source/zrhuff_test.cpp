/*
 * Checks Huffman coding of 16-bit differences from three sides: building decode tables in two
 * layouts, coding rows and reading them back, and gathering category statistics. encode_rows joins
 * rows into one byte stream, and a Decoder holds the table that reads it, in the layout its wide
 * flag picks. Encoder and decoder state lives in blocks the caller allocates, sized by a Calc call
 * and set up by a Make call before use. Bits left over between rows stay there, so rows are
 * decoded in the order they were coded.
 */
#include "kel/src/core/zrhuff/public/zrhuff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The codec's default lossless table: categories 0 to 16, lengths 2 to 14.
constexpr std::uint8_t kBits[16] = {0, 2, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
// Values stand in code order, shortest first: 0 and 1 get 00 and 01, 2 and 3 get 100 and 101, 4 to
// 6 get 1100 to 1110. From 7 on each code is one bit longer, up to thirteen 1-bits and a 0 for 16.
constexpr std::uint8_t kValues[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Owns the memory of one decode table. info points into block, so a copied Decoder would still
// point at the first one's block. result must be 0 before info is used for decoding.
struct Decoder {
    std::vector<std::uint64_t> block;
    zrhuff_decode_info* info = nullptr;
    int result = 0;
    Decoder(const std::uint8_t* bits, const std::uint8_t* values, int n, bool wide) {
        const std::int32_t counts[1] = {n};
        const std::uint8_t* b[1] = {bits};
        const std::uint8_t* v[1] = {values};
        const std::uint64_t size = wide ? zrhuff_CalcDecodeInfoSizeFor16BitsTable(1, counts)
                                        : zrhuff_CalcDecodeInfoSize(1, counts);
        // The 64-bit elements give 8-byte alignment, and the + 1 covers the remainder: a size of
        // 20 bytes gets 3 elements, 24 bytes.
        block.assign(size / 8 + 1, 0);
        info = reinterpret_cast<zrhuff_decode_info*>(block.data());
        // Values go before bits here, the reverse of this constructor and of
        // zrhuff_MakeZRHuffmanTable.
        result = wide ? zrhuff_MakeDecodeInfoFor16BitsTable(1, counts, v, b, info)
                      : zrhuff_MakeDecodeInfo(1, counts, v, b, info);
    }
};

struct Encoded {
    std::vector<std::uint8_t> bytes;
};

Encoded encode_rows(const std::vector<std::vector<std::uint16_t>>& rows, const std::uint8_t* bits,
                    const std::uint8_t* values) {
    std::vector<std::uint64_t> block(zrhuff_CalcEncodeInfoSize(0, 1) / 8 + 1, 0);
    auto* info = reinterpret_cast<zrhuff_encode_info*>(block.data());
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_EQ(zrhuff_MakeEncodeInfo(0, 1, info), 0);
    zrhuff_MakeZRHuffmanTable(bits, values, info, 0);
    Encoded out;
    for (const auto& r : rows) {
        std::vector<std::uint8_t> buffer(r.size() * 9 + 2);
        std::uint16_t* row = const_cast<std::uint16_t*>(r.data());
        std::uint64_t n = 0;
        // Sets n to the bytes written for this row. Bits short of a whole byte wait in info and
        // open the next row's output.
        zrhuff_EncodeHuffman(&row, r.size(), 1, buffer.data(), &n, info);
        out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    std::uint8_t tail[2];
    std::uint64_t n = 0;
    // Flushes the waiting bits, padded to a byte, so it runs once, after the last row.
    zrhuff_EncodeHuffmanStateInit(tail, &n, info);
    out.bytes.insert(out.bytes.end(), tail, tail + n);
    // The decode calls take no input length, so these zeros keep up to 64 bytes of reading ahead
    // inside the vector. They are not coded data.
    out.bytes.resize(out.bytes.size() + 64, 0);
    return out;
}

TEST(ZrhuffTables, DefaultTableBuildsBothLayouts) {
    EXPECT_EQ(Decoder(kBits, kValues, 17, false).result, 0);
    EXPECT_EQ(Decoder(kBits, kValues, 17, true).result, 0);
}

TEST(ZrhuffTables, SuffixCollisionNeedsTheWideLayout) {
    // 9-bit codes 100000000 and 100000010 begin with different bytes and end with the same bit.
    const std::uint8_t bits[16] = {1, 0, 0, 0, 0, 0, 0, 0, 3};
    // Value 0 gets the code 0. The 9-bit codes then start at 1 << 8 = 256, so values 1, 2 and 3
    // get 256, 257 and 258, and values 1 and 3 are the pair that collides.
    const std::uint8_t values[4] = {0, 1, 2, 3};
    EXPECT_EQ(Decoder(bits, values, 4, false).result, -3);
    EXPECT_EQ(Decoder(bits, values, 4, true).result, 0);
}

TEST(ZrhuffTables, RefusesBadTables) {
    const std::uint8_t bits[16] = {0, 3};
    const std::uint8_t values[3] = {0, 17, 2};
    // 17 is one above the highest category, 16; the bit counts themselves are valid.
    EXPECT_EQ(Decoder(bits, values, 3, false).result, -3);
    // The bit counts announce three codes but only two values are given.
    EXPECT_EQ(Decoder(bits, kValues, 2, false).result, -2);
    const std::int32_t counts[1] = {2};
    EXPECT_EQ(zrhuff_MakeDecodeInfo(1, counts, nullptr, nullptr, nullptr), -1);
    // Three codes of one bit cannot exist.
    const std::uint8_t three_of_one[16] = {3};
    // Three values match the three codes, so the count check cannot be what fails here.
    EXPECT_EQ(Decoder(three_of_one, kValues, 3, false).result, -2);
    EXPECT_EQ(Decoder(three_of_one, kValues, 3, true).result, -2);
}

TEST(ZrhuffCoding, RowsDecodeInBothLayoutsAcrossCalls) {
    // Every category, the all-ones extra bits that make 0xFF bytes, and -32768.
    std::vector<std::vector<std::uint16_t>> rows(3);
    // 2^c - 1 is the largest value of category c: c = 3 gives 7, extra bits 111, and -7, extra
    // bits 000. With c = 0 both pushes are 0.
    for (int c = 0; c < 16; ++c) {
        const int v = (1 << c) - 1;
        rows[0].push_back(static_cast<std::uint16_t>(v));
        rows[0].push_back(static_cast<std::uint16_t>(-v));
    }
    rows[0].push_back(0x8000);
    rows[1].assign(rows[0].rbegin(), rows[0].rend());
    // 0x7FFF is category 15: twelve 1-bits, a 0, then fifteen more 1-bits, so the row is rich in
    // 0xFF bytes.
    rows[2].assign(rows[0].size(), 0x7FFF);
    const Encoded e = encode_rows(rows, kBits, kValues);
    for (bool wide : {false, true}) {
        Decoder d(kBits, kValues, 17, wide);
        ASSERT_EQ(d.result, 0);
        // Runs once per stream, not per row: each later call goes on from the state in info and
        // the input address read back from it.
        zrhuff_DecodeHuffmanStateInit(d.info);
        const std::uint8_t* in = e.bytes.data();
        for (const auto& expected : rows) {
            std::vector<std::uint16_t> got(expected.size());
            const int r =
                wide ? zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(got.size(), 0, d.info, in,
                                                                     got.data())
                     : zrhuff_DecodeHuffman1ChannelRow(got.size(), 0, d.info, in, got.data());
            ASSERT_EQ(r, 0);
            EXPECT_EQ(got, expected) << "wide " << wide;
            in = *zrhuff_DecodeInputBufPtr(d.info);
        }
    }
}

TEST(ZrhuffCoding, SixteenOneBitsAreUndecodable) {
    // Two stuffed 0xFF bytes: no code of the table starts with sixteen 1-bits.
    const std::uint8_t ones[16] = {0xFF, 0x00, 0xFF, 0x00};
    for (bool wide : {false, true}) {
        Decoder d(kBits, kValues, 17, wide);
        ASSERT_EQ(d.result, 0);
        std::uint16_t out[1];
        const int r = wide ? zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(1, 0, d.info, ones, out)
                           : zrhuff_DecodeHuffman1ChannelRow(1, 0, d.info, ones, out);
        EXPECT_EQ(r, -2) << wide;
    }
}

TEST(ZrhuffCoding, StuffingAndFlush) {
    // Category 8 (code 1110, 4 + 8 bits) with extra bits 11111111 then three bits 101 of
    // category 0 code 00 + category 1's 01... : check the flush pads with 1-bits.
    std::vector<std::uint64_t> block(zrhuff_CalcEncodeInfoSize(0, 1) / 8 + 1, 0);
    auto* info = reinterpret_cast<zrhuff_encode_info*>(block.data());
    zrhuff_MakeEncodeInfo(0, 1, info);
    // The pending bits sit at the top of the byte: 101 followed by five padding 1-bits is
    // 10111111, 0xBF.
    info->accumulator = 0xA0;
    info->pending_bits = 3;
    std::uint8_t out[2] = {};
    std::uint64_t n = 0;
    zrhuff_EncodeHuffmanStateInit(out, &n, info);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], 0xBF);
    // Code 1111110 (category 16 in a table of its own) fills whole bytes of ones.
    const std::uint8_t bits[16] = {1, 0, 0, 0, 0, 0, 0, 1};
    // Category 0 gets the code 0, so the 8-bit code for category 16 is 1 << 7, 10000000. Category
    // 16 adds no extra bits.
    const std::uint8_t values[2] = {0, 16};
    zrhuff_MakeZRHuffmanTable(bits, values, info, 0);
    std::uint16_t d = 0x8000;
    std::uint16_t* row = &d;
    std::uint8_t coded[4] = {};
    zrhuff_EncodeHuffman(&row, 1, 1, coded, &n, info);
    // Code 10000000 is one byte.
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(coded[0], 0x80);
}

TEST(ZrhuffStatistics, CategoriesAndStoredRows) {
    std::vector<std::uint64_t> block(zrhuff_CalcEncodeInfoSize(4, 1) / 8 + 1, 0);
    auto* info = reinterpret_cast<zrhuff_encode_info*>(block.data());
    zrhuff_MakeEncodeInfo(4, 1, info);
    std::uint16_t diffs[4] = {0, 1, 0xFFFF, 0x8000};
    std::uint32_t counts[17] = {};
    // One call writes to three places: counts, the row itself, where negative values are lowered
    // by 1, and the category of each sample in stores[0].
    ASSERT_EQ(zrhuff_GetHuffmanStatistics(4, 0, diffs, info, counts), 0);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(counts[16], 1u);
    EXPECT_EQ(diffs[2], 0xFFFE);  // -1 is kept as -2: its extra bit is 0
    EXPECT_EQ(info->stores[0][3], 16);
    EXPECT_EQ(zrhuff_GetHuffmanStatistics(4, 0, nullptr, info, counts), -1);
    const std::uint16_t samples[3] = {0, 0, 5};
    std::uint16_t out[3];
    std::uint32_t c2[17] = {};
    std::vector<std::uint64_t> block2(zrhuff_CalcEncodeInfoSize(3, 1) / 8 + 1, 0);
    auto* info2 = reinterpret_cast<zrhuff_encode_info*>(block2.data());
    zrhuff_MakeEncodeInfo(3, 1, info2);
    // The first sample is predicted as 1 << 15 = 32768, so 0 gives -32768, category 16. The next
    // differences are 0 and 5, and 5 is kept as it is because it is positive.
    ASSERT_EQ(zrhuff_DiffPredAndGetHuffmanStatistics(3, 0, 16, 1, 0, samples, info2, c2, out), 0);
    EXPECT_EQ(out[0], 0x7FFF);  // -32768, minus 1
    EXPECT_EQ(c2[16], 1u);
    EXPECT_EQ(out[2], 5);
}

}  // namespace
