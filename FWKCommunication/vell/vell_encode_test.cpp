#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FWKCommunication/vell/testing/vell_test_support.h"
#include "FWKCommunication/vell/vell.h"

namespace {

using vell_test::bits_of;
using vell_test::encode;
using vell_test::make_image;
using vell_test::Pattern;
using vell_test::Sink;

std::string code_bits(std::uint32_t entry) {
    std::string s;
    const std::uint32_t len = entry >> 16;
    for (std::uint32_t i = 0; i < len; ++i) s += ((entry >> (len - 1 - i)) & 1) ? '1' : '0';
    return s;
}

TEST(VellCodes, ResidualAndRunCodes) {
    struct Case {
        std::uint32_t k;
        int residual;
        const char* bits;
    };
    const Case cases[] = {
        {0, 0, "1"},
        {0, -1, "01"},
        {0, 1, "001"},
        {0, 3, "0000001"},
        {0, 4,
         "00000001"
         "00000111"},
        {1, 3,
         "0001"
         "0"},
        {2, -128,
         "00000001"
         "11111110"},
        {2, 0, "100"},
        {6, 127,
         "0001"
         "111110"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code_bits(vell_gc_table[c.k][static_cast<std::uint8_t>(c.residual)]), c.bits)
            << "k=" << c.k << " e=" << c.residual;
    EXPECT_EQ(code_bits(vell_run_table[1]), "1");
    EXPECT_EQ(code_bits(vell_run_table[17]), "001111");
    EXPECT_EQ(code_bits(vell_run_table[18]), "01");
    // The 9-bit table agrees with the rule: 1 then 01 with k = 0.
    const auto& e = vell_cs2e_table[0][0b101000000];
    EXPECT_EQ(e[0], 2);
    EXPECT_EQ(static_cast<std::int8_t>(e[1]), 0);
    EXPECT_EQ(static_cast<std::int8_t>(e[2]), -1);
    EXPECT_EQ(e[3], 1);
    EXPECT_EQ(e[4], 2);
    EXPECT_EQ(vell_cs2e_table[0][0][0], 0);  // escape prefix: nothing short
    EXPECT_EQ(vell_lut[16], 0xFFFFu);
}

TEST(VellEncode, GoldenStreams) {
    struct Case {
        const char* name;
        vell_img_dimension dims;
        std::vector<std::uint8_t> image;
        std::string bits;  // after the header, padding included
    };
    // 100 blocks of zeros: run 81, the 82nd block by the search (lft, flat), then the
    // last-line terminate writes the run of 18.
    std::vector<Case> cases = {
        {"all-zero line",
         {3200, 1, 8},
         std::vector<std::uint8_t>(3200, 0),
         "0010"
         "01111111"
         "0010"
         "00110"
         "01"
         "01000000"
         "0"},
        {"one zero block",
         {32, 1, 8},
         std::vector<std::uint8_t>(32, 0),
         "0010"
         "1"
         "000"},
    };
    for (const auto& c : cases) {
        const auto stream = encode(c.image, c.dims, VELL_LEVEL_SOSO, {});
        ASSERT_GE(stream.size(), 32u) << c.name;
        EXPECT_EQ(bits_of(stream, 256), c.bits) << c.name;
    }
    // Header: magic, sizes, depth and the dpcm byte.
    const auto img = make_image(Pattern::Gradient, 5, 2, 24);
    const auto stream = encode(img, {5, 2, 24}, 1, {2, {1, 1, 0, 0}});
    ASSERT_GE(stream.size(), 32u);
    const std::vector<std::uint8_t> head(stream.begin(), stream.begin() + 16);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{'v', 'e', 'l', 'l', 0, 0, 0, 5, 0, 0, 0, 2, 0, 24,
                                               0x2C, 0}));
}

TEST(VellEncode, TwoEqualLinesEndWithTheTerminateRun) {
    const std::vector<std::uint8_t> img(64, 9);
    const auto stream = encode(img, {32, 2, 8}, VELL_LEVEL_SOSO, {});
    const std::string bits = bits_of(stream, 256);
    // Line 1: lft (0011), flat is impossible (pixel 0 differs from 0): bumpy5 with only
    // position 0 -> micro 00111, map 0011 then ten 1s, tab k = contlut[9] = 4 -> 00010, then
    // residual 9 with k = 4 (z = 18: 0 1 0010). Line 2: run 1 via macro 3 (0010) and "1".
    EXPECT_EQ(bits.substr(0, 4 + 5 + 4 + 10 + 5 + 6),
              "0011"
              "00111"
              "0011"
              "1111111111"
              "00010"
              "010010");
    EXPECT_EQ(bits.substr(34, 5), "00101");
}

// One block on the first line: the class comes from the positions whose left difference is
// non-zero; the predictor from the level. Codes are those of the initial id orders.
TEST(VellEncode, SearchChoosesClassAndPredictor) {
    struct Case {
        std::uint32_t mask;  // positions with a left difference of 1
        std::uint32_t level;
        const char* macro;
        const char* micro;
    };
    const Case cases[] = {
        {0x00000924, VELL_LEVEL_SOSO, "0011", "00111"},  // 2, 5, 8, 11: bumpy5, not s3c
        {0x24924924, VELL_LEVEL_SOSO, "0011", "00001"},  // s3c
        {0x49249249, VELL_LEVEL_SOSO, "0011", "00011"},  // s3a
        {0x92492492, VELL_LEVEL_SOSO, "0011", "00010"},  // s3b
        {0x0F0F0F00, VELL_LEVEL_SOSO, "0011", "01"},     // 20 zero pixels: bumpy4
        {0x55555555, VELL_LEVEL_SOSO, "0011", "00101"},  // s2a
        {0xAAAAAAAA, VELL_LEVEL_SOSO, "0011", "00100"},  // s2b
        {0x0F0F0F0F, VELL_LEVEL_SOSO, "0011", "1"},      // 16 zero pixels: bumpy3
        {0xFFFF0F0F, VELL_LEVEL_SOSO, "1", "00000"},     // 8 zero pixels: norm, lin
        {0x0000001F, VELL_LEVEL_SOSO, "1", "00000"},     // dense start: norm at once
        {0x0000001F, VELL_LEVEL_LOW, "0011", "00000"},   // low keeps lft
        // First line: lin equals lft, avg is worse; ties go to lin.
        {0x0000001F, VELL_LEVEL_HIGH, "1", "00000"},
        {0x0000001F, VELL_LEVEL_BEST, "1", "00000"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> img(32);
        std::uint8_t v = 0;
        for (int p = 0; p < 32; ++p)
            img[p] = v = static_cast<std::uint8_t>(v + ((c.mask >> p) & 1));
        const auto bits = bits_of(encode(img, {32, 1, 8}, c.level, {}), 256);
        EXPECT_EQ(bits.substr(0, std::string(c.macro).size() + std::string(c.micro).size()),
                  std::string(c.macro) + c.micro)
            << std::hex << c.mask << " level " << c.level;
    }
    // Left differences all 0 but not equal to the line above: flat with lft at every level.
    // Block 0 (all 7): lft, bumpy5 at 0, k 3; block 1 then is lft (now first) and flat.
    for (std::uint32_t level = 0; level <= 3; ++level) {
        const auto bits =
            bits_of(encode(std::vector<std::uint8_t>(64, 7), {64, 1, 8}, level, {}), 256);
        EXPECT_EQ(bits.substr(0, 39),
                  "0011"
                  "00111"
                  "0011"
                  "1111111111"
                  "00011"
                  "01110"
                  "1"
                  "00110")
            << "level " << level;
    }
}

TEST(VellEncode, SettingsAndOutputFailures) {
    Sink sink;
    vell_handle* h = vell_encode_alloc({64, 4, 24}, vell_test::sink_write, &sink);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(vell_encode_set_level(h, 4), VELL_ERR_LEVEL);
    EXPECT_EQ(vell_encode_set_dpcm(h, {4, {1, 1, 1, 1}}), VELL_ERR_DPCM);
    EXPECT_EQ(vell_encode_set_dpcm(h, {3, {1, 0, 0, 0}}), VELL_ERR_DPCM);  // 3 channels only
    EXPECT_EQ(vell_encode_set_dpcm(h, {0, {0, 1, 1, 0}}), VELL_OK);
    const auto img = make_image(Pattern::Noise, 64, 4, 24);
    ASSERT_EQ(vell_encode_line(h, img.data()), VELL_OK);
    // Changing the decorrelation after the header went out would break the stream.
    EXPECT_EQ(vell_encode_set_dpcm(h, {1, {1, 0, 1, 0}}), VELL_ERR_DPCM);
    sink.refuse_after = sink.bytes.size();
    EXPECT_EQ(vell_encode_line(h, img.data() + 192), VELL_ERR_OUTPUT);
    EXPECT_EQ(vell_encode_rewind(h), VELL_OK);
    vell_encode_free(h);
    EXPECT_EQ(vell_encode_set_level(nullptr, 1), VELL_ERR_ARGUMENT);
    EXPECT_EQ(vell_encode_alloc({64, 4, 12}, vell_test::sink_write, &sink), nullptr);
    EXPECT_EQ(vell_encode_alloc({64, 4, 8}, nullptr, &sink), nullptr);

    // A refused level keeps the default: a dense block still gets lin (1), not lft (0011).
    Sink dense;
    h = vell_encode_alloc({32, 1, 8}, vell_test::sink_write, &dense);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(vell_encode_set_level(h, 4), VELL_ERR_LEVEL);
    std::vector<std::uint8_t> ramp(32);
    for (int p = 0; p < 32; ++p) ramp[p] = static_cast<std::uint8_t>(p + 1);
    ASSERT_EQ(vell_encode_line(h, ramp.data()), VELL_OK);
    vell_encode_free(h);
    EXPECT_EQ(bits_of(dense.bytes, 256).substr(0, 6), "100000");
}

TEST(VellEncode, OutputPiecesFollowTheBuffer) {
    // A wide row gives the 512-byte buffer; pieces joined are the stream, none longer.
    Sink sink;
    const auto img = make_image(Pattern::Noise, 6000, 2, 32);
    const auto stream = encode(img, {6000, 2, 32}, 3, {}, &sink);
    ASSERT_FALSE(stream.empty());
    std::uint64_t total = 0;
    for (auto n : sink.pieces) {
        EXPECT_LE(n, 512u);
        total += n;
    }
    EXPECT_EQ(total, stream.size());
    // Header only (256 bits) then all-run line of 1 block: flush has a partial word.
    Sink s2;
    encode(std::vector<std::uint8_t>(32, 0), {32, 1, 8}, 2, {}, &s2);
    ASSERT_EQ(s2.pieces.size(), 3u);  // waiting bytes, partial word, line end
    EXPECT_EQ(s2.pieces[0], 32u);
    EXPECT_EQ(s2.pieces[1], 1u);
    EXPECT_EQ(s2.pieces[2], 0u);
}

struct RoundTrip {
    std::uint32_t depth;
    std::uint32_t width;
};

class VellRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Every level, decorrelation and pattern decodes to the same bytes, in memory and streamed.
TEST_P(VellRoundTrip, BitExact) {
    const auto [depth, width] = GetParam();
    const std::uint32_t height = 7;
    const vell_dpcm settings[] = {{0, {0, 0, 0, 0}}, {0, {0, 1, 1, 1}}, {1, {1, 0, 1, 0}}};
    std::mt19937 rng(width * 31 + depth);
    for (Pattern pattern : {Pattern::Classes, Pattern::Gradient, Pattern::Noise, Pattern::Text}) {
        const auto img = make_image(pattern, width, height, depth, width + depth);
        for (std::uint32_t level = 0; level <= 3; ++level) {
            for (const auto& dpcm : settings) {
                if (depth == 8 && dpcm.reference > 0) continue;
                if (depth == 16 && dpcm.reference > 1) continue;
                const auto stream = encode(img, {width, height, depth}, level, dpcm);
                ASSERT_FALSE(stream.empty());
                const vell_stream s{stream.data(), stream.size()};
                vell_handle* h = vell_decode_alloc_page(&s);
                ASSERT_NE(h, nullptr);
                std::vector<std::uint8_t> out(img.size());
                const std::size_t line = img.size() / height;
                for (std::uint32_t y = 0; y < height; ++y)
                    ASSERT_EQ(vell_decode_line(h, out.data() + y * line), VELL_OK)
                        << "level " << level << " line " << y;
                vell_decode_free(h);
                ASSERT_EQ(out, img) << "level " << level << " ref " << dpcm.reference << " pattern "
                                    << static_cast<int>(pattern);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndWidths, VellRoundTrip,
                         ::testing::Values(RoundTrip{8, 1}, RoundTrip{8, 31}, RoundTrip{8, 32},
                                           RoundTrip{8, 33}, RoundTrip{8, 1000}, RoundTrip{16, 1},
                                           RoundTrip{16, 33}, RoundTrip{16, 1000}, RoundTrip{24, 1},
                                           RoundTrip{24, 31}, RoundTrip{24, 32}, RoundTrip{24, 33},
                                           RoundTrip{24, 1000}, RoundTrip{32, 1}, RoundTrip{32, 32},
                                           RoundTrip{32, 33}, RoundTrip{32, 1000}),
                         [](const auto& info) {
                             return "d" + std::to_string(info.param.depth) + "_w" +
                                    std::to_string(info.param.width);
                         });

TEST(VellEncode, LongRunsRestartAfter81Blocks) {
    // 200 identical lines of one block: runs of 81 with a searched block between them.
    const auto first = make_image(Pattern::Noise, 32, 1, 8);
    std::vector<std::uint8_t> img;
    for (int y = 0; y < 200; ++y) img.insert(img.end(), first.begin(), first.end());
    const auto stream = encode(img, {32, 200, 8}, 0, {});
    const vell_stream s{stream.data(), stream.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> row(32);
    for (int y = 0; y < 200; ++y) {
        ASSERT_EQ(vell_decode_line(h, row.data()), VELL_OK);
        ASSERT_EQ(row, first);
    }
    vell_decode_free(h);
    // Far smaller than raw: the runs carry the repeated lines.
    EXPECT_LT(stream.size(), 32u + 160);
}

}  // namespace
