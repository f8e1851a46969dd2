/*
 * Checks the decoder against hand-written bit strings and against images put through the encoder.
 * Streams come from stream_of or encode, decode_page and decode_on run them line by line through
 * an in-memory handle, and the collected rows and the first failing result are compared with what
 * the bits or the source image demand. A feed that hands out a few bytes at a time drives the
 * callback form, where a line that reports VELL_ERR_NEED_DATA must be rewound before it is tried
 * again. The last test sends the same streams down both decode paths and expects equal rows and
 * results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FWKCommunication/vell/testing/vell_test_support.h"
#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_internal.h"

namespace {

using vell_test::encode;
using vell_test::make_image;
using vell_test::Pattern;
using vell_test::stream_of;

struct Decoded {
    std::uint32_t rc = VELL_OK;  // first non-zero line result
    std::vector<std::uint8_t> rows;
};

// Decodes the first lines of a stream held in memory. rows gets a line only once it has succeeded,
// so a failing line adds nothing; a handle that cannot be made is reported as VELL_ERR_HEADER
// whatever the cause.
Decoded decode_page(const std::vector<std::uint8_t>& stream, std::uint32_t lines) {
    Decoded d;
    const vell_stream s{stream.data(), stream.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    if (!h) {
        d.rc = VELL_ERR_HEADER;
        return d;
    }
    vell_img_dimension dims{};
    vell_get_img_dimension(h, &dims);
    std::vector<std::uint8_t> row(std::size_t{dims.width} * dims.depth / 8);
    for (std::uint32_t y = 0; y < lines; ++y) {
        d.rc = vell_decode_line(h, row.data());
        if (d.rc != VELL_OK) break;
        d.rows.insert(d.rows.end(), row.begin(), row.end());
    }
    vell_decode_free(h);
    return d;
}

std::vector<std::uint8_t> header(std::uint32_t w, std::uint32_t h, std::uint32_t depth,
                                 std::uint8_t dpcm = 0) {
    return stream_of({w, h, depth}, dpcm, "");
}

TEST(VellHeader, AcceptsTheFourDepthsAndParsesDpcm) {
    // 0x1A is 0001 1010: the high half gives reference 1, and the low half gives the flags 1, 0,
    // 1, 0 with flag[0] in its highest bit.
    auto s = header(33, 7, 24, 0x1A);
    const vell_stream st{s.data(), s.size()};
    vell_img_dimension d{};
    vell_dpcm dpcm{};
    ASSERT_EQ(vell_decode_header(&st, &d, &dpcm), VELL_OK);
    EXPECT_EQ(d.width, 33u);
    EXPECT_EQ(d.height, 7u);
    EXPECT_EQ(d.depth, 24u);
    EXPECT_EQ(dpcm.reference, 1u);
    EXPECT_EQ(dpcm.flag[0], 1u);
    EXPECT_EQ(dpcm.flag[1], 0u);
    EXPECT_EQ(dpcm.flag[2], 1u);
    EXPECT_EQ(dpcm.flag[3], 0u);

    vell_image_info info{};
    ASSERT_EQ(vell_info_init(&info, d), VELL_OK);
    // 33 pixels need one full block and one of a single pixel: 2 x 32 x 3 = 192 padded bytes
    // against 33 x 3 = 99 real ones.
    EXPECT_EQ(info.blocks_per_line, 2u);
    EXPECT_EQ(info.padded_line_bytes, 192u);
    EXPECT_EQ(info.last_block_width, 1u);
    EXPECT_EQ(info.line_bytes, 99u);
    ASSERT_EQ(vell_info_init(&info, {32, 1, 8}), VELL_OK);
    EXPECT_EQ(info.blocks_per_line, 1u);
    EXPECT_EQ(info.last_block_width, 32u);
    EXPECT_EQ(vell_info_init(&info, {32, 1, 12}), VELL_ERR_DEPTH);

    std::uint32_t worst = 0, bytes = 0;
    ASSERT_EQ(vell_get_worst_line_code_bytes(&worst, {33, 7, 24}), VELL_OK);
    // Two blocks at 1608 bits make 3216 bits, or 402 bytes, and 36 more give 438.
    EXPECT_EQ(worst, ((3u * 517 + 57) * 2 + 7) / 8 + 36);
    std::uint64_t all = 0;
    ASSERT_EQ(vell_get_worst_code_bytes(&all, {33, 7, 24}), VELL_OK);
    EXPECT_EQ(all, 7u * worst);
    ASSERT_EQ(vell_decode_alloc_bytes(&bytes, {33, 7, 24}), VELL_OK);
    EXPECT_EQ(bytes, 16384u);
    ASSERT_EQ(vell_decode_alloc_page_bytes(&bytes, {33, 7, 24}), VELL_OK);
    EXPECT_EQ(bytes, 56u + 32 + 960 + 960 + 104);
    EXPECT_EQ(vell_get_worst_line_code_bytes(&worst, {33, 7, 20}), VELL_ERR_DEPTH);
    EXPECT_EQ(vell_get_align(13), 16u);
    EXPECT_STREQ(vell_get_version(), "3.4.2");
}

TEST(VellHeader, RejectsMalformedHeaders) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t rc;
    };
    auto depth12 = header(8, 8, 12);
    auto high_byte = header(8, 8, 8);
    high_byte[12] = 1;
    auto magic = header(8, 8, 8);
    magic[0] = 'V';
    auto short_one = header(8, 8, 8);
    short_one.pop_back();
    // In the row that overflows, 0x40000000 x 32 is 2^35 bits, which is 0 in 32-bit arithmetic. In
    // the DPCM rows the high half of the byte holds the reference: 0x3E names 3 and 0x58 names 5,
    // both with flag[0] set.
    std::vector<Case> cases = {
        {"depth 12", depth12, VELL_ERR_HEADER},
        {"depth high byte", high_byte, VELL_ERR_HEADER},
        {"magic", magic, VELL_ERR_HEADER},
        {"31 bytes", short_one, VELL_ERR_HEADER},
        // width x depth wraps 32 bits; without the check the row buffer would be tiny.
        {"row overflows", header(0x40000000u, 4, 32), VELL_ERR_HEADER},
        {"row beyond limit", header(VELL_MAX_LINE_BYTES + 1, 4, 8), VELL_ERR_HEADER},
        {"zero width", header(0, 4, 8), VELL_ERR_HEADER},
        // Flags on with a reference channel the image lacks.
        {"dpcm reference 3 of 3", header(8, 8, 24, 0x3E), VELL_ERR_DPCM},
        {"dpcm reference 5", header(8, 8, 32, 0x58), VELL_ERR_DPCM},
    };
    for (const auto& c : cases) {
        const vell_stream st{c.bytes.data(), c.bytes.size()};
        vell_img_dimension d{};
        vell_dpcm dpcm{};
        EXPECT_EQ(vell_decode_header(&st, &d, &dpcm), c.rc) << c.name;
        EXPECT_EQ(vell_decode_alloc_page(&st), nullptr) << c.name;
    }
    // One channel ignores the flags; a reference without flags is harmless.
    for (auto ok : {header(8, 8, 8, 0x5F), header(8, 8, 24, 0x30)}) {
        // 0x5F names reference 5 with all flags on, and 0x30 names reference 3 of three channels
        // with all flags off.
        const vell_stream st{ok.data(), ok.size()};
        vell_img_dimension d{};
        vell_dpcm dpcm{};
        EXPECT_EQ(vell_decode_header(&st, &d, &dpcm), VELL_OK);
    }
    EXPECT_EQ(vell_get_img_dimension_ex(nullptr, nullptr), VELL_ERR_ARGUMENT);
}

TEST(VellIdLists, MoveToFrontOrders) {
    vell_id_list micro{};
    ASSERT_EQ(vell_micro_id_mgr_init(&micro), VELL_OK);
    ASSERT_EQ(vell_micro_id_mgr_order_change(&micro, 7), VELL_OK);
    // Using micro id 7 moves its follower 8 to the front, not 7 itself; 0 to 7 each slide back one
    // place and 9 stays last.
    const std::uint32_t expected[] = {8, 0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (std::uint32_t p = 0; p < 10; ++p) {
        std::uint32_t id = 99;
        ASSERT_EQ(vell_micro_id_mgr_get_micro_id(&micro, &id, p), VELL_OK);
        EXPECT_EQ(id, expected[p]) << p;
    }
    // Micro id 8 brings 6 forward; 6 brings 7.
    vell_micro_id_mgr_order_change(&micro, 8);
    std::uint32_t first = 0;
    vell_micro_id_mgr_get_micro_id(&micro, &first, 0);
    EXPECT_EQ(first, 6u);

    vell_id_list macro{};
    vell_macro_id_mgr_init(&macro);
    std::uint32_t code = 0;
    ASSERT_EQ(vell_macro_id_mgr_get_symbol(&macro, &code, 3), VELL_OK);
    // A symbol packs the code length from bit 16 up and the code bits below it. Id 3 still sits at
    // position 3, whose code has four bits.
    EXPECT_EQ(code, (4u << 16) | 0x2u);  // 0010
    vell_macro_id_mgr_order_change(&macro, 3);
    ASSERT_EQ(vell_macro_id_mgr_get_symbol(&macro, &code, 3), VELL_OK);
    EXPECT_EQ(code, (1u << 16) | 0x1u);
    std::uint32_t pos = 0;
    vell_macro_id_mgr_get_order(&macro, &pos, 2);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(vell_macro_id_mgr_get_symbol(&macro, &code, 6), VELL_ERR_MACRO_ID);
    EXPECT_EQ(vell_micro_id_mgr_order_change(&micro, 10), VELL_ERR_MICRO_ID);
    vell_id_list tab{};
    vell_tab_id_mgr_init(&tab);
    EXPECT_EQ(vell_tab_id_mgr_get_tab_id(&tab, &pos, 7), VELL_ERR_TAB_ID);
    ASSERT_EQ(vell_tab_id_mgr_get_symbol(&tab, &code, 3), VELL_OK);
    EXPECT_EQ(code, (5u << 16) | 0x3u);  // 00011
}

// Hand-made one-line streams, one channel, width 32 unless said otherwise.
TEST(VellDecode, HandMadeBlocks) {
    // Padding for the streams that must fail with VELL_ERR_STREAM. Without enough bits behind the
    // bad code the decoder could run past the data, and VELL_ERR_NEED_DATA takes precedence.
    std::string zeros32(32, '0');
    std::string ones(32, '1');
    struct Case {
        const char* name;
        vell_img_dimension dims;
        std::string bits;
        std::uint32_t rc;
        std::vector<std::uint8_t> row;  // checked when rc is 0
    };
    std::vector<std::uint8_t> flat(32, 0);
    std::vector<std::uint8_t> ramp(32);
    for (int i = 0; i < 32; ++i) ramp[i] = static_cast<std::uint8_t>(i + 1);
    std::vector<std::uint8_t> raw(32);
    std::string raw_bits = "0001";  // macro 4
    for (int i = 0; i < 32; ++i) {
        raw[i] = static_cast<std::uint8_t>(0xA0 + i);
        for (int b = 7; b >= 0; --b) raw_bits += ((raw[i] >> b) & 1) ? '1' : '0';
    }
    // lft + norm + k=0: residual 1 is 001, so every pixel adds 1 to its left neighbour.
    std::string norm_ones =
        "0011"
        "00000"
        "1";
    for (int i = 0; i < 32; ++i) norm_ones += "001";
    // lft, bumpy5 listing only position 2: triple 0 code 011, then ten 1s; k=0; residual -1.
    std::vector<std::uint8_t> bump(32, 0);
    // With the left predictor the single -1 takes pixel 2 from 0 to 0xFF, and zero residuals carry
    // that value on to the end.
    for (int i = 2; i < 32; ++i) bump[i] = 0xFF;
    const std::string bumpy5_pos2 =
        "0011"
        "00111"
        "011"
        "1111111111"
        "1"
        "01";
    // Last triple's code 0100 (s = 3) marks positions 31 and 32.
    const std::string bumpy5_pos32 =
        "0011"
        "00111"
        "1111111111"
        "0100"
        "1"
        "01"
        "01";
    // Escape with field 255 decodes as 0; k=2 escape 254 is -128: X = 0 + (-128).
    std::string escapes =
        "0011"
        "00000"
        "001"
        "00000001"
        "11111111"
        "00000001"
        "11111110";
    // A block codes 32 residuals even when only 2 pixels are kept, so the other 30 must be present
    // or the line would report VELL_ERR_NEED_DATA.
    for (int i = 0; i < 30; ++i) escapes += "100";
    // The truncated stream ends after exactly 16 bits: 4 for the macro, 5 for the micro, 1 for k
    // and two residuals of 3 bits. The third residual already reads past the end. The one-block
    // run copies the line above, which is zero for the first line.
    std::vector<Case> cases = {
        {"flat",
         {32, 1, 8},
         "0011"
         "00110",
         VELL_OK,
         flat},
        {"norm k0 ones", {32, 1, 8}, norm_ones, VELL_OK, ramp},
        {"raw", {32, 1, 8}, raw_bits, VELL_OK, raw},
        {"bumpy5 position 2", {32, 1, 8}, bumpy5_pos2, VELL_OK, bump},
        {"bumpy5 position 32", {32, 1, 8}, bumpy5_pos32 + zeros32, VELL_ERR_STREAM, {}},
        {"macro 5", {32, 1, 8}, "0000" + ones, VELL_ERR_STREAM, {}},
        {"run 1",
         {32, 1, 8},
         "0010"
         "1",
         VELL_OK,
         flat},
        // Escape with field 255 decodes as 0; k=2 escape 254 is -128: X = 0 + (-128).
        {"escape", {2, 1, 8}, escapes, VELL_OK, {0, 0x80}},
        {"truncated",
         {32, 1, 8},
         "0011"
         "00000"
         "1"
         "001001",
         VELL_ERR_NEED_DATA,
         {}},
    };
    for (const auto& c : cases) {
        const auto s = stream_of(c.dims, 0, c.bits);
        const Decoded d = decode_page(s, 1);
        EXPECT_EQ(d.rc, c.rc) << c.name;
        if (c.rc == VELL_OK) {
            EXPECT_EQ(d.rows, c.row) << c.name;
        }
    }
}

TEST(VellDecode, ColourDecorrelationAddsReferenceResiduals) {
    // Three channels, reference 1, flags 1,0,1: lft norm with k=0, channel residuals
    // c0 = 0, c1 = 1, c2 = -1 -> pixels rise by 1, 1, 0 per position.
    std::string bits =
        "0011"
        "00000";
    // The codes come channel by channel, all 32 residuals of one before the next. Undoing the
    // decorrelation adds c1's residual to c0 and c2: 0 + 1 = 1 and -1 + 1 = 0.
    for (const char* code : {"1", "001", "01"}) {
        bits += "1";  // tab k = 0
        for (int i = 0; i < 32; ++i) bits += code;
    }
    const auto s = stream_of({32, 1, 24}, 0x1A, bits);
    const Decoded d = decode_page(s, 1);
    ASSERT_EQ(d.rc, VELL_OK);
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(d.rows[p * 3 + 0], p + 1);
        EXPECT_EQ(d.rows[p * 3 + 1], p + 1);
        EXPECT_EQ(d.rows[p * 3 + 2], 0);
    }
}

TEST(VellDecode, MemoryStreamEdges) {
    // 32 bytes: decoder made, first line needs data.
    auto h32 = header(32, 2, 8);
    // The zeros read past the data would decode as macro 5, a stream error, but running out of
    // data is reported first.
    EXPECT_EQ(decode_page(h32, 1).rc, VELL_ERR_NEED_DATA);
    // Three blocks: flat (0011 00110), flat (1 1), run of 1 (0010 1): 16 bits exactly.
    auto exact = stream_of({96, 1, 8}, 0,
                           "0011"
                           "00110"
                           "1"
                           "1"
                           "0010"
                           "1");
    // Two bytes suffice since the first block moves its macro and micro ids to the front, where
    // the second block codes each in one bit. Macro 3 stays at position 3, as the macro id that
    // moved came from ahead of it.
    ASSERT_EQ(exact.size(), 34u);
    auto d = decode_page(exact, 1);
    EXPECT_EQ(d.rc, VELL_OK);
    EXPECT_EQ(d.rows, std::vector<std::uint8_t>(96, 0));
    exact.pop_back();
    EXPECT_EQ(decode_page(exact, 1).rc, VELL_ERR_NEED_DATA);
}

struct ChunkFeed {
    const std::vector<std::uint8_t>* data;
    std::size_t offset = 0;
    std::size_t available = 0;  // bytes the feed may hand out so far
    std::uint32_t calls = 0;
};

// Hands out at most what available has released, and returns 0 when nothing new is there, which
// the reader takes as the end until it is rewound.
std::uint32_t feed_read(std::uint8_t* dst, std::uint32_t count, void* user) {
    auto* f = static_cast<ChunkFeed*>(user);
    ++f->calls;
    const std::size_t n = std::min<std::size_t>(count, f->available - f->offset);
    std::memcpy(dst, f->data->data() + f->offset, n);
    f->offset += n;
    return static_cast<std::uint32_t>(n);
}

TEST(VellDecode, CallbackFormRewindsUntilDataArrives) {
    const vell_img_dimension dims{70, 9, 24};
    const auto img = vell_test::make_image(vell_test::Pattern::Classes, 70, 9, 24);
    const auto stream = vell_test::encode(img, dims, 0, {1, {1, 0, 1, 0}});
    ASSERT_FALSE(stream.empty());

    ChunkFeed feed{&stream};
    feed.available = 31;
    EXPECT_EQ(vell_decode_alloc(feed_read, &feed), nullptr);  // header answered with 31 bytes

    // The failed attempt has already taken 31 bytes from the feed, so a fresh one starts at the
    // header again.
    feed = ChunkFeed{&stream};
    feed.available = 32;
    vell_handle* h = vell_decode_alloc(feed_read, &feed);
    ASSERT_NE(h, nullptr);
    std::uint32_t bits = 0;
    vell_get_readbits(h, &bits);
    EXPECT_EQ(bits, 256u);
    std::vector<std::uint8_t> row(70 * 3), out;
    std::uint32_t step = 1;
    while (out.size() < img.size()) {
        const std::uint32_t rc = vell_decode_line(h, row.data());
        if (rc == VELL_ERR_NEED_DATA) {
            // Besides restoring the state, the rewind clears the reader's end flag; without it the
            // callback would not be asked again and no new byte would arrive.
            ASSERT_EQ(vell_decode_rewind(h), VELL_OK);
            // Stops the loop when all bytes have been released and a line still lacks data.
            ASSERT_LT(feed.available, stream.size()) << "complete stream failed to decode";
            feed.available = std::min(stream.size(), feed.available + step);
            // Steps run from 1 to 7 and then start again at 1, so the data breaks off at varying
            // points within the lines.
            step = step % 7 + 1;
            continue;
        }
        ASSERT_EQ(rc, VELL_OK);
        out.insert(out.end(), row.begin(), row.end());
    }
    EXPECT_EQ(out, img);
    std::uint64_t written = 0;
    vell_get_writebits_64(h, &written);
    // 9 lines of 210 bytes make 15120 bits: the failed tries in between must not be counted.
    EXPECT_EQ(written, img.size() * 8);
    vell_decode_free(h);
}

TEST(VellDecode, NocopyUsesTheCallersPreviousLine) {
    const auto img = vell_test::make_image(vell_test::Pattern::Classes, 45, 5, 16);
    const auto stream = vell_test::encode(img, {45, 5, 16}, 0, {1, {1, 0, 0, 0}});
    const vell_stream s{stream.data(), stream.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> out(img.size());
    // The first line ignores what is passed and uses the zero line.
    ASSERT_EQ(vell_decode_line_nocopy(h, out.data(), nullptr), VELL_OK);
    // Each line is 45 x 2 = 90 bytes, and the line above is read straight from the output image,
    // so out has to keep the lines already decoded.
    for (int y = 1; y < 5; ++y)
        ASSERT_EQ(vell_decode_line_nocopy(h, out.data() + y * 90, out.data() + (y - 1) * 90),
                  VELL_OK);
    EXPECT_EQ(out, img);
    vell_decode_free(h);
}

TEST(VellDecode, ReadbitsRestoredByRewind) {
    const auto img = vell_test::make_image(vell_test::Pattern::Noise, 40, 3, 8);
    const auto stream = vell_test::encode(img, {40, 3, 8}, 2, {});
    std::vector<std::uint8_t> cut(stream.begin(), stream.end() - 3);
    const vell_stream s{cut.data(), cut.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> row(40);
    ASSERT_EQ(vell_decode_line(h, row.data()), VELL_OK);
    ASSERT_EQ(vell_decode_line(h, row.data()), VELL_OK);
    std::uint64_t before = 0, after = 0;
    // This is the bit position where the third line begins, which has to hold again after the
    // failed try and the rewind.
    vell_get_readbits_64(h, &before);
    ASSERT_EQ(vell_decode_line(h, row.data()), VELL_ERR_NEED_DATA);
    ASSERT_EQ(vell_decode_rewind(h), VELL_OK);
    vell_get_readbits_64(h, &after);
    EXPECT_EQ(before, after);
    vell_decode_free(h);
    EXPECT_EQ(vell_decode_rewind(nullptr), VELL_ERR_ARGUMENT);
}

}  // namespace

namespace {

// Decodes every line of a stream on one path: the rows up to the first failure and its result.
Decoded decode_on(const std::vector<std::uint8_t>& stream, vell_detail::DecodePath path) {
    Decoded d;
    const vell_stream s{stream.data(), stream.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    if (!h) {
        d.rc = VELL_ERR_HEADER;
        return d;
    }
    vell_img_dimension dims{};
    vell_get_img_dimension(h, &dims);
    std::vector<std::uint8_t> row(std::size_t{dims.width} * dims.depth / 8);
    for (std::uint32_t y = 0; y < dims.height; ++y) {
        d.rc = vell_detail::decode_line_on(h, row.data(), path);
        if (d.rc != VELL_OK) break;
        d.rows.insert(d.rows.end(), row.begin(), row.end());
    }
    vell_decode_free(h);
    return d;
}

}  // namespace

// The path built for BMI2 and LZCNT decodes every stream, good, cut short or corrupt, exactly as
// the plain one: the same rows and the same result.
TEST(VellDecode, BitInstructionPathMatchesPlainPath) {
    // On a processor without these instructions the path must not run at all, so there is nothing
    // to compare.
    if (!vell_detail::has_path(vell_detail::DecodePath::bmi2))
        GTEST_SKIP() << "no BMI2 and LZCNT on this processor";
    // A fixed seed gives the same corrupt bytes on each run, so a mismatch can be repeated.
    std::mt19937 rng(7);
    for (std::uint32_t depth : {8u, 16u, 24u, 32u}) {
        for (std::uint32_t width : {1u, 31u, 33u, 1000u}) {
            const std::uint32_t height = 5;
            for (Pattern pattern : {Pattern::Classes, Pattern::Noise, Pattern::Text}) {
                const auto img = make_image(pattern, width, height, depth, width + depth);
                const vell_dpcm dpcm = depth > 8 ? vell_dpcm{0, {0, 1, 1, 1}} : vell_dpcm{};
                auto good = encode(img, {width, height, depth}, 2, dpcm);
                auto cut = good;
                // Keeps the header and two thirds of the rest: a 332-byte stream is cut to 32 +
                // 200 = 232 bytes.
                cut.resize(32 + (good.size() - 32) * 2 / 3);
                auto corrupt = good;
                // The header stays intact, so the handle is made and the random bytes reach the
                // block decoder.
                for (std::size_t i = 32; i < corrupt.size(); ++i)
                    corrupt[i] = static_cast<std::uint8_t>(rng());
                for (const auto* stream : {&good, &cut, &corrupt}) {
                    const Decoded plain = decode_on(*stream, vell_detail::DecodePath::plain);
                    const Decoded bmi2 = decode_on(*stream, vell_detail::DecodePath::bmi2);
                    EXPECT_EQ(bmi2.rc, plain.rc) << depth << " " << width;
                    EXPECT_EQ(bmi2.rows, plain.rows) << depth << " " << width;
                }
                // Equal paths could still be wrong in the same way, so the good stream is also
                // held against the source image.
                EXPECT_EQ(decode_on(good, vell_detail::DecodePath::bmi2).rows, img);
            }
        }
    }
}
