// Golden bytes of the writer and the entropy coder, and the buffer geometry of the encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qvjpeg_testing::Harness;

// An encoder over the memory sink, started on a frame; the header bytes are dropped unless kept.
class StartedEncoder {
public:
    // Follows the order the encoder needs: create, init, markers, then start, which writes the
    // header. Nothing is asserted here; start's result is kept, so each test that depends on it
    // checks start() itself.
    StartedEncoder(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                   std::uint32_t sampling, std::uint32_t quality = 50, bool keep_header = false,
                   std::uint32_t jfif_dpi = 0) {
        qvjpeg_init(nullptr, nullptr);
        const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs();
        const qvjpeg_allocator pair = qvjpeg_testing::CountingAllocator::pair();
        info_ = qvjpegenc_create_for_writefuncs(&funcs, &pair, &harness_, nullptr);
        init_ = qvjpegenc_init(info_, width, height, channels, 8, sampling, quality);
        if (jfif_dpi) {
            const std::uint8_t own[3] = {1, 2, 3};
            // Set before the JFIF attributes, so a test can see that those drop it.
            const qvjpeg_app_marker app{0xE5, 3, const_cast<std::uint8_t*>(own)};
            qvjpegenc_set_app_marker(info_, &app);
            qvjpegenc_set_jfif_attributes(info_, jfif_dpi, jfif_dpi);
        }
        start_ = qvjpegenc_start(info_, nullptr, nullptr);
        // By default the sink is emptied, leaving only the bytes that the test itself produces.
        if (!keep_header) clear();
    }
    ~StartedEncoder() {
        // The context holds a pointer to harness_ as its callback handle. Members are destroyed
        // after this body, so the sink and allocator are still alive while the encoder shuts down.
        qvjpegenc_end(info_);
        qvjpeg_end(nullptr, nullptr);
    }
    qvjpeg_info* info() { return info_; }
    void clear() {
        harness_.sink.bytes.clear();
        // The position is reset along with the bytes so that the two keep agreeing.
        harness_.sink.position = 0;
    }
    Bytes& bytes() { return harness_.sink.bytes; }
    int start() const { return start_; }

private:
    Harness harness_;
    qvjpeg_info* info_ = nullptr;
    int init_ = 0, start_ = 0;
};

TEST(EntropyCoderTest, GoldenBits) {
    struct Case {
        const char* name;
        void (*act)(qvjpeg_info*);
        Bytes expected;
    };
    const Case cases[] = {
        {"dc_category_3_then_eob",
         [](qvjpeg_info* info) {
             qvjpeg_block block{};
             // DC is coded as a difference from the previous block: 0 - 5 = -5, which needs 3
             // bits. A negative difference sends the low bits of its value minus one, and -6 ends
             // in 010.
             info->pre_dc_value[0] = 5;
             qvjpeg::_huffmanEncode1Block(info, &block, 0);
         },
         // 100 (category 3), 010 (-5 - 1), 1010 (EOB), then the flush's 1 bits.
         {0x8A, 0xBF}},
        {"dc_difference_minus_1",
         [](qvjpeg_info* info) {
             qvjpeg_block block{};
             // Divided by 16 * 8 this is -1. The bits 010, 0 and 1010 join to 01001010, which is
             // 0x4A.
             block.coef[0] = -16 * 8;  // quality 50: Q = 16; three fraction bits
             qvjpeg::_huffmanEncode1Block(info, &block, 0);
         },
         // 010 (category 1), 0 (-1 - 1), 1010 (EOB): a whole byte, nothing to flush.
         {0x4A}},
        {"flush_pads_with_ones",
         [](qvjpeg_info* info) { qvjpeg::_putCode(info, 0b101, 3); },
         {0xBF}},
        {"ff_is_stuffed", [](qvjpeg_info* info) { qvjpeg::_putCode(info, 0xFF, 8); }, {0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        // A fresh encoder for each case, because the previous DC value and any pending bits live
        // in the context and would leak into the next case.
        StartedEncoder enc(8, 8, 1, 0x111111);
        ASSERT_EQ(enc.start(), 1);
        c.act(enc.info());
        // Bits short of a whole byte stay in the coder until this flush: 101 is filled up to
        // 10111111, or 0xBF. A finished 0xFF gets a 0x00 after it, so that a decoder does not take
        // it for a marker.
        EXPECT_EQ(qvjpeg::_forceOutHuffmanCode(enc.info()), 1);
        EXPECT_EQ(enc.bytes(), c.expected) << c.name;
    }
}

// Three ZRL codes before the 0xE1 code and no EOB; libjpeg reads the coefficient back.
TEST(EntropyCoderTest, LongRunBeforeTheLastCoefficient) {
    // Quality 100 makes each table entry 1, so the coefficient 8 quantises to 1. The header is
    // kept because libjpeg needs the complete stream.
    StartedEncoder enc(8, 8, 1, 0x111111, 100, true);
    ASSERT_EQ(enc.start(), 1);
    const std::size_t header = enc.bytes().size();
    qvjpeg_block block{};
    // Index 63 is the last position in zigzag order too. The 62 zeros before it split into three
    // runs of 16 and a rest of 14, hence the 0xE in 0xE1; with the last position filled, no EOB
    // follows.
    block.coef[63] = 8;  // 1 with the transform's three fraction bits
    ASSERT_EQ(qvjpeg::_huffmanEncode1Block(enc.info(), &block, 0), 1);
    ASSERT_EQ(qvjpeg::_forceOutHuffmanCode(enc.info()), 1);
    ASSERT_EQ(qvjpeg::_outJIFEOI(enc.info()), 1);
    // 00 (DC 0), then 11111111001 three times.
    const Bytes prefix = {0x3F, 0xCF, 0xF9, 0xFF, 0x00};
    ASSERT_GE(enc.bytes().size(), header + prefix.size());
    // The 35 bits begin 00111111 11001111 11111001 11111111, and the fourth byte, being 0xFF, is
    // followed by a stuffed 0x00.
    EXPECT_EQ(Bytes(enc.bytes().begin() + header, enc.bytes().begin() + header + 5), prefix);
    const auto decoded = qvjpeg_testing::libjpeg_decode(enc.bytes());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.warnings, 0);
}

// Returns the first segment with this marker, from its 0xFF to its last payload byte, or nothing
// if there is none. It scans byte pairs rather than walking the segments, so the same pair inside
// an earlier payload would match first.
Bytes segment(const Bytes& stream, std::uint8_t marker) {
    for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == marker) {
            const std::size_t length = (stream[i + 2] << 8) | stream[i + 3];
            // The stored length counts its own two bytes but not the marker, hence the extra 2.
            return Bytes(stream.begin() + i, stream.begin() + i + 2 + length);
        }
    }
    return {};
}

// One table as it lies in a DHT segment: the id byte (class in the high half, destination in the
// low), 16 counts by code length, then the n values.
Bytes table_bytes(int id, const std::uint8_t* counts, const std::uint8_t* values, int n) {
    Bytes b{static_cast<std::uint8_t>(id)};
    b.insert(b.end(), counts, counts + 16);
    b.insert(b.end(), values, values + n);
    return b;
}

TEST(WriterTest, GrayHeaderByteForByte) {
    StartedEncoder enc(8, 8, 1, 0x111111, 50, true);
    ASSERT_EQ(enc.start(), 1);
    // SOI, then a single DHT for both tables. Its length 0xD2 is 210: 2 for itself, 17 + 12 for DC
    // and 17 + 162 for AC.
    Bytes expected = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0xD2};
    for (const Bytes& t : {table_bytes(0x00, qvjpeg::_defaultLengthTableForDCBrightness,
                                       qvjpeg::_defaultValueTableForDCBrightness, 12),
                           table_bytes(0x10, qvjpeg::_defaultLengthTableForACBrightness,
                                       qvjpeg::_defaultValueTableForACBrightness, 162)})
        expected.insert(expected.end(), t.begin(), t.end());
    expected.insert(expected.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    // Quality 50 leaves the base table unscaled. The table is held in natural order, but the file
    // wants zigzag order. The length 0x43 above is 67: 2 + 1 + 64.
    for (int k = 0; k < 64; ++k)
        expected.push_back(
            static_cast<std::uint8_t>(qvjpeg::_qTableForB[qvjpeg::_getZigzagTable()[k]]));
    const Bytes tail = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01,                           // DRI
                        0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01,   // SOF0
                        0x01, 0x11, 0x00,                                             //
                        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};  // SOS
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(enc.bytes(), expected);
    // Stepping back over the 10 bytes of SOS and 13 of SOF0 lands on the SOF0 marker. The height
    // starts 5 bytes further on, after the marker, the length and the precision byte.
    EXPECT_EQ(enc.info()->sof_height_pos, static_cast<std::int32_t>(expected.size() - 10 - 13 + 5));
}

TEST(WriterTest, ColourHeaderSegments) {
    StartedEncoder enc(16, 16, 3, 0x221111, 50, true);
    ASSERT_EQ(enc.start(), 1);
    // The length 0x11 is 17: 8 fixed bytes and 3 for each component. The first component carries
    // factors 0x22 and table 0, the two chroma ones 0x11 and table 1.
    const Bytes sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03,
                       0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    EXPECT_EQ(segment(enc.bytes(), 0xC0), sof);
    const Bytes sos = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                       0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
    EXPECT_EQ(segment(enc.bytes(), 0xDA), sos);
    const Bytes dqt = segment(enc.bytes(), 0xDB);
    // Marker and length, then two tables of 65 bytes each: an id and 64 values.
    ASSERT_EQ(dqt.size(), 2u + 2 + 2 * 65);
    EXPECT_EQ(dqt[4], 0x00);
    EXPECT_EQ(dqt[4 + 65], 0x01);
    const Bytes dht = segment(enc.bytes(), 0xC4);
    // Each table costs 17 bytes, an id and 16 counts, plus its 12 DC or 162 AC values. The ids
    // checked below fix the order: DC 0, AC 0, DC 1, AC 1.
    ASSERT_EQ(dht.size(), 2u + 2 + 4 * 17 + 12 + 162 + 12 + 162);
    EXPECT_EQ(dht[4], 0x00);
    EXPECT_EQ(dht[4 + 17 + 12], 0x10);
    EXPECT_EQ(dht[4 + 2 * 17 + 12 + 162], 0x01);
    EXPECT_EQ(dht[4 + 3 * 17 + 2 * 12 + 162], 0x11);
}

TEST(WriterTest, JfifReplacesEarlierSegments) {
    StartedEncoder enc(8, 8, 1, 0x111111, 50, true, 300);
    ASSERT_EQ(enc.start(), 1);
    // The 0xE5 segment set by the constructor before the JFIF attributes is gone, so one marker
    // remains.
    EXPECT_EQ(enc.info()->n_app_markers, 1u);
    // The density 300 is 0x012C, stored high byte first for each direction.
    const Bytes app0 = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                        0x01, 0x02, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    EXPECT_EQ(Bytes(enc.bytes().begin() + 2, enc.bytes().begin() + 2 + app0.size()), app0);
    EXPECT_TRUE(segment(enc.bytes(), 0xE5).empty());
}

TEST(WriterTest, AppSegmentLimitsAndStates) {
    Harness harness;
    const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs();
    const qvjpeg_allocator pair = qvjpeg_testing::CountingAllocator::pair();
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, &pair, &harness, nullptr);
    std::uint8_t payload[2] = {7, 8};
    const qvjpeg_app_marker app{0xE3, 2, payload};
    // Before init the call is refused as out of order, with a code different from the -2 for a bad
    // argument.
    EXPECT_EQ(qvjpegenc_set_app_marker(info, &app), -9997);
    ASSERT_EQ(qvjpegenc_init(info, 8, 8, 1, 8, 0x111111, 50), 1);
    EXPECT_EQ(qvjpegenc_set_app_marker(info, nullptr), -2);
    // An empty segment needs no data.
    const qvjpeg_app_marker empty{0xE3, 0, nullptr};
    ASSERT_EQ(qvjpegenc_set_app_marker(info, &empty), 1);
    // A refused call must neither add to the marker list nor clear it. The count of 128 below
    // would come out wrong if it did.
    EXPECT_EQ(qvjpegenc_set_jfif_attributes(info, 0, 300), -2);
    EXPECT_EQ(qvjpegenc_set_g3fax_attributes(info, 0x10000), -2);
    // The empty segment was the first, so 127 more reach the limit of 128, and the next call
    // returns 0.
    for (int i = 1; i < 128; ++i) ASSERT_EQ(qvjpegenc_set_app_marker(info, &app), 1);
    EXPECT_EQ(qvjpegenc_set_app_marker(info, &app), 0);
    ASSERT_EQ(qvjpegenc_start(info, nullptr, nullptr), 1);
    int segments = 0;
    for (std::size_t i = 0; i + 1 < harness.sink.bytes.size(); ++i)
        segments += harness.sink.bytes[i] == 0xFF && harness.sink.bytes[i + 1] == 0xE3;
    EXPECT_EQ(segments, 128);
    EXPECT_EQ(qvjpegenc_end(info), 1);
    // After end, nothing taken through the counting allocator may be left.
    EXPECT_EQ(harness.allocator.live, 0);
}

TEST(WriterTest, G3faxSegmentAndTablePositions) {
    Harness harness;
    const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs();
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, nullptr, &harness, nullptr);
    ASSERT_EQ(qvjpegenc_init(info, 16, 16, 3, 8, 0x111111, 50), 1);
    ASSERT_EQ(qvjpegenc_set_g3fax_attributes(info, 200), 1);
    qvjpeg_table_positions positions{};
    ASSERT_EQ(qvjpegenc_start(info, &positions, nullptr), 1);
    const Bytes& s = harness.sink.bytes;
    // The resolution 200 is the final 0x00C8. The length 0x0C covers its own 2 bytes, the 6 of the
    // zero-terminated name and 4 more.
    const Bytes g3 = {0xFF, 0xE1, 0x00, 0x0C, 'G',  '3',  'F',
                      'A',  'X',  0x00, 0x07, 0xCA, 0x00, 0xC8};
    EXPECT_EQ(Bytes(s.begin() + 2, s.begin() + 2 + g3.size()), g3);
    EXPECT_EQ(s[positions.q0], 0x00);
    EXPECT_EQ(s[positions.q1], 0x01);
    // Both chroma components share one quantisation table, so they report the same position.
    EXPECT_EQ(positions.q1, positions.q2);
    // A quantisation position points at the table's id byte, but a Huffman position points just
    // past it, at the first count. That is why 1 is taken off here.
    EXPECT_EQ(s[positions.dc0 - 1], 0x00);
    EXPECT_EQ(s[positions.ac0 - 1], 0x10);
    EXPECT_EQ(s[positions.dc1 - 1], 0x01);
    EXPECT_EQ(s[positions.ac2 - 1], 0x11);
    qvjpegenc_end(info);
}

TEST(WriterTest, NinthRestartMarkerIsRst0) {
    StartedEncoder enc(8, 8, 1, 0x111111);
    // Restart markers run from 0xD0 to 0xD7, and these eight calls use each of them once.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(qvjpeg::_outJIFRST(enc.info()), 1);
    enc.clear();
    ASSERT_EQ(qvjpeg::_outJIFRST(enc.info()), 1);
    EXPECT_EQ(enc.bytes(), (Bytes{0xFF, 0xD0}));
}

TEST(GeometryTest, WidthSeventeenAt420IsPaddedToThirtyTwo) {
    StartedEncoder enc(17, 16, 3, 0x221111);
    ASSERT_EQ(enc.start(), 1);
    const qvjpeg_info* info = enc.info();
    EXPECT_EQ(info->mcu_width[0], 16);
    EXPECT_EQ(info->mcus_per_row, 2u);
    // An MCU is 16 samples wide here, so 17 pixels need two of them and the buffer holds 32.
    ASSERT_EQ(info->raw_data[0].width, 32u);
    std::vector<std::uint8_t> line(17 * 3);
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(qvjpegenc_process(enc.info(), line.data(), line.size()), 1);
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* row = info->raw_data[c].start;
        // The last pixel, number 16, holds the bytes 48, 49 and 50, one to a component. Columns 17
        // to 31 must repeat it, so component 1 is filled with 49.
        for (int x = 17; x < 32; ++x) EXPECT_EQ(row[x], 16 * 3 + c) << c << " " << x;
    }
}

TEST(GeometryTest, HeightTenIsPaddedBySixLines) {
    StartedEncoder enc(8, 10, 3, 0x221111);
    ASSERT_EQ(enc.start(), 1);
    qvjpeg_info* info = enc.info();
    std::vector<std::uint8_t> line(8 * 3);
    for (int y = 0; y < 10; ++y) {
        // Each line is filled with its own number, so a padded line shows which line it was copied
        // from.
        std::memset(line.data(), y, line.size());
        // Called directly rather than through qvjpegenc_process, so the padding can be triggered
        // by hand afterwards.
        info->put_line_func(info, line.data(), line.size());
    }
    EXPECT_EQ(qvjpeg::_putLinePadding(info), 6u);
    for (int y = 10; y < 16; ++y) EXPECT_EQ(info->raw_data[1].start[y * 16], 9);
}

}  // namespace
