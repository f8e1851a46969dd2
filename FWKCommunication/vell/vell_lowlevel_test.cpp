/*
 * Checks the vell coder layer by layer: single codes, residual and colour-step helpers, the class
 * search, then the block encoder and decoder. The code tests send items through a small work
 * buffer into a byte sink, or give a reader hand-made bits, and compare bits, values and bit
 * counts. The block tests drive whole images through the block functions and hold them against the
 * line coder, so both paths must agree to the byte. Writer and reader keep adaptive id orders, so
 * a code depends on the ids before it and items must be read back in the order they were written.
 */
#include "FWKCommunication/vell/vell_lowlevel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FWKCommunication/vell/testing/vell_test_support.h"
#include "FWKCommunication/vell/vell.h"

namespace {

using vell_test::bits_of;
using vell_test::make_image;
using vell_test::Pattern;
using vell_test::Sink;
using vell_test::stream_of;

// A writer on a small work buffer into a sink; bits() flushes and gives the stream as bits.
struct BitWriter {
    // The writer is given the addresses of this sink and of the bytes in work, so a BitWriter has
    // to stay where it was built: a copied w would still refer to the first object's buffers.
    Sink sink;
    // 64 bytes hold sixteen 32-bit words. Longer output leaves through the sink in pieces while
    // items are still being written, so tests of any length also exercise the hand-over.
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(64);
    vell_writer w{};
    explicit BitWriter(std::uint32_t channels = 1) {
        vell_code_io_writeinit(&w, vell_test::sink_write, &sink);
        vell_code_io_write_set_work(&w, work.data(), static_cast<std::uint32_t>(work.size()));
        // The channel count decides how many tab ids and residual rows an item takes, and most
        // cases write no header that could supply it.
        vell_code_io_set_color(&w, channels);
    }
    std::vector<std::uint8_t> bytes() {
        // The flush brings out the last partial word, so this belongs after the final item. Bytes
        // read from the sink earlier could lack up to a whole work buffer.
        EXPECT_EQ(vell_code_io_flush(&w), VELL_OK);
        return sink.bytes;
    }
    std::string bits() { return bits_of(bytes()); }
};

// A reader over a bare bit string (no header), for the given channels.
struct BitReader {
    // An own copy of the bytes. The stream record in the constructor is a local, but the memory it
    // points to is this vector, which lives as long as the reader.
    std::vector<std::uint8_t> data;
    vell_reader r{};
    BitReader(const std::vector<std::uint8_t>& bytes, std::uint32_t channels) : data(bytes) {
        const vell_stream s{data.data(), data.size()};
        vell_code_io_readinit_page(&r, &s);
        // No header is read here, so the channel count is set by hand before the first item that
        // needs it.
        r.channels = channels;
    }
};

// State of a callback input: the position moves on with each call, so one Source serves one pass
// over its bytes.
struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
    std::size_t piece = 0;  // most bytes per call after the header
};

// Hands out the next bytes and returns how many. A short count, or 0 at the end, is how the reader
// learns that no more is at hand for now.
std::uint32_t source_read(std::uint8_t* dst, std::uint32_t count, void* user) {
    auto* s = static_cast<Source*>(user);
    // The position is never moved past the size, so the subtraction can't wrap below zero.
    std::size_t n = std::min<std::size_t>(count, s->bytes->size() - s->at);
    // The limit looks at where a call starts. A call from position 0 gets all it asks for, so the
    // header arrives whole however small the piece is, and only later calls are cut short.
    if (s->at >= VELL_HEADER_BYTES) n = std::min(n, s->piece);
    std::memcpy(dst, s->bytes->data() + s->at, n);
    s->at += n;
    return static_cast<std::uint32_t>(n);
}

// Turns a bit string into bare code bytes: stream_of builds a full stream for a 1 x 1 image of
// depth 8, and the header is cut off again.
std::vector<std::uint8_t> pack(const std::string& bits) {
    auto s = stream_of({1, 1, 8}, 0, bits);
    return {s.begin() + VELL_HEADER_BYTES, s.end()};
}

// Zeros up to the next whole byte: 5 bits gain 3, while 16 bits gain none because the outer
// remainder turns 8 into 0.
std::string padded(const std::string& bits) {
    return bits + std::string((8 - bits.size() % 8) % 8, '0');
}

// Pins the exact bits of each kind of item. Every case starts with a fresh writer, so its first id
// is coded from the starting order, and repeated ids show how that order adapts.
TEST(VellCodeIo, WritersGiveTheCodesOfTheirItems) {
    vell_residuals zeros{};
    vell_residuals one{};
    one[0][31] = -1;  // bumpy5 with only position 31 listed
    const std::uint8_t k0[4] = {0, 0, 0, 0};
    struct Case {
        const char* name;
        std::uint32_t channels;
        // A plain function pointer, so the lambdas can't capture anything. The two residual arrays
        // come in as arguments instead: first the zeros, then the one with -1 at position 31.
        std::uint32_t (*write)(vell_writer*, const vell_residuals, const vell_residuals);
        std::string bits;
    };
    static const std::uint8_t* kk = k0;
    const Case cases[] = {
        {"macro 3 twice", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals) {
             // Id 3 costs four bits from the starting order. Using it moves it to the front, where
             // the same id costs the single bit 1.
             vell_code_io_write_macroid(w, 3);
             return vell_code_io_write_macroid(w, 3);
         },
         "0010"
         "1"},
        {"micro 7 moves 8 to the front", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals) {
             // Class 7 carries positions 1, 4, ... 31, and that period of three goes on at
             // position 2 of the next block, which is class 8. So 8 is put in front and costs one
             // bit. That pushes 7 back a place, and its code changes from 00010 to 00001.
             vell_code_io_write_microid(w, 7);
             vell_code_io_write_microid(w, 8);
             return vell_code_io_write_microid(w, 7);
         },
         "00010"
         "1"
         "00001"},
        {"tab ids per channel", 2,
         [](vell_writer* w, const vell_residuals, const vell_residuals) {
             // Each channel has its own order of tab ids. The second 2 in channel 0 is one bit,
             // but the first 2 in channel 1 costs the full 001 again.
             vell_code_io_write_tabid(w, 2, 0);
             vell_code_io_write_tabid(w, 2, 0);
             return vell_code_io_write_tabid(w, 2, 1);
         },
         "001"
         "1"
         "001"},
        {"runs", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals) {
             // Three code lengths, tried at their edges. 1 is a single bit; 17 is 00 and four bits
             // holding 17 - 2 = 15; 18 and 81 are 01 and six bits holding n - 18, so 0 and 63.
             for (std::uint32_t n : {1u, 17u, 18u, 81u}) vell_code_io_write_run(w, n);
             return VELL_OK;
         },
         "1"
         "001111"
         "01000000"
         "01111111"},
        {"flat", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals) {
             // A flat block is its class id alone: no tab id and no residuals follow.
             return vell_code_io_write_flaterr(w);
         },
         "00110"},
        {"s2a zeros", 1,
         [](vell_writer* w, const vell_residuals z, const vell_residuals) {
             // After the class id come the tab id, one bit for k 0, and the 16 residuals at even
             // positions. With k 0 a zero residual is the single bit 1.
             return vell_code_io_write_s2aerr(w, kk, z);
         },
         "00101"
         "1" +
             std::string(16, '1')},
        {"s3c zeros", 1,
         [](vell_writer* w, const vell_residuals z, const vell_residuals) {
             // Positions 2, 5, ... 29 make ten residuals, one fewer than the classes of the same
             // period that start at 0 or 1.
             return vell_code_io_write_s3cerr(w, kk, z);
         },
         "00001"
         "1" +
             std::string(10, '1')},
        {"bumpy5 position 31", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals e) {
             // The map goes by groups of three positions, with a 1 for an empty group. 31 = 10 * 3
             // + 1, so ten empty groups come first and then 0101 marks the middle of the last
             // group. The tab id and the residual -1, as 01, close the item.
             return vell_code_io_write_bumpy5err(w, kk, e, 0x80000000u);
         },
         "00111" + std::string(10, '1') +
             "0101"
             "1"
             "01"},
        {"bumpy4 positions 0 and 3", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals e) {
             // Here the map has groups of two. 001 marks position 0 in the first pair, 01 marks
             // position 3 in the second, and the 14 pairs left of 16 are empty. Both listed
             // residuals are 0, since the array differs from 0 only at position 31.
             return vell_code_io_write_bumpy4err(w, kk, e, 0x9u);
         },
         "01"
         "001"
         "01" +
             std::string(14, '1') +
             "1"
             "1"
             "1"},
        {"bumpy3 map", 1,
         [](vell_writer* w, const vell_residuals, const vell_residuals e) {
             // This class spells the map out as 32 plain bits, position 0 first, which is the
             // lowest bit of the mask. After the tab id, only the two marked positions get a
             // residual: 0 as 1 and -1 as 01.
             return vell_code_io_write_bumpy3err(w, kk, e, 0x80000001u);
         },
         "1"
         "1" +
             std::string(30, '0') +
             "1"
             "1"
             "1"
             "01"},
    };
    for (const auto& c : cases) {
        BitWriter bw(c.channels);
        EXPECT_EQ(c.write(&bw.w, zeros, one), VELL_OK) << c.name;
        // The flush gives whole bytes, so the expected bits are filled up in the same way. The 5
        // bits of the flat case are compared as 8.
        EXPECT_EQ(bw.bits(), padded(c.bits)) << c.name;
    }
    // Raw: width x channels pixel bytes, then zeros up to 32 x channels.
    BitWriter raw(3);
    const std::uint8_t px[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    ASSERT_EQ(vell_code_io_write_raw(&raw.w, px, 5), VELL_OK);
    const auto bytes = raw.bytes();
    // 32 pixels of 3 channels are 96 bytes whatever the width. 5 pixels use 15 of them, which
    // leaves the 81 zeros counted below.
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_TRUE(std::equal(px, px + 15, bytes.begin()));
    EXPECT_EQ(std::count(bytes.begin() + 15, bytes.end(), 0), 81);
    // Header: as the line encoder writes it.
    BitWriter head;
    const vell_img_dimension dims{5, 2, 24};
    const vell_dpcm dpcm{2, {1, 1, 0, 0}};
    ASSERT_EQ(vell_code_io_write_header(&head.w, &dims, &dpcm), VELL_OK);
    const auto hb = head.bytes();
    const auto img = make_image(Pattern::Gradient, 5, 2, 24);
    const auto ref = vell_test::encode(img, dims, 1, dpcm);
    ASSERT_GE(ref.size(), 32u);
    // Only the first 32 bytes are compared, so the pixels of the image don't matter, just its
    // dimensions and the colour step.
    EXPECT_EQ(hb, std::vector<std::uint8_t>(ref.begin(), ref.begin() + 32));
    std::uint32_t written = 0;
    vell_code_io_get_writebits(&head.w, &written);
    // The header counts towards the written bits: 32 bytes are 256.
    EXPECT_EQ(written, 256u);
}

// Gives each writer the first value beyond its range. This fixes the ranges as macro id 0 to 5,
// micro id 0 to 9, tab id 0 to 6, run up to 81 and at most 4 channels.
TEST(VellCodeIo, WriterErrors) {
    BitWriter bw;
    const std::uint8_t bad_k[4] = {7, 0, 0, 0};
    vell_residuals e{};
    EXPECT_EQ(vell_code_io_write_macroid(&bw.w, 6), VELL_ERR_MACRO_ID);
    EXPECT_EQ(vell_code_io_write_microid(&bw.w, 10), VELL_ERR_MICRO_ID);
    EXPECT_EQ(vell_code_io_write_tabid(&bw.w, 7, 0), VELL_ERR_TAB_ID);
    // The tab ids have to be checked before the class id goes out. Otherwise the refused item
    // would leave its first bits in the stream and the check for empty output below would fail.
    EXPECT_EQ(vell_code_io_write_normerr(&bw.w, bad_k, e), VELL_ERR_TAB_ID);
    EXPECT_EQ(vell_code_io_write_run(&bw.w, 82), VELL_ERR_ARGUMENT);
    EXPECT_EQ(vell_code_io_set_color(&bw.w, 5), VELL_ERR_DEPTH);
    EXPECT_EQ(vell_code_io_write_set_work(&bw.w, bw.work.data(), 6), VELL_ERR_ARGUMENT);
    EXPECT_EQ(bw.bits(), "");  // nothing was written for the refused items
    vell_writer w{};
    EXPECT_EQ(vell_code_io_writeinit(&w, nullptr, &bw), VELL_ERR_ARGUMENT);

    // A flush at a word boundary still hands over the (empty) last word; a refusing callback
    // gives 12 from whatever writer runs.
    BitWriter word;
    vell_code_io_write(&word.w, 0xDEADBEEFu, 32);
    EXPECT_EQ(vell_code_io_flush(&word.w), VELL_OK);
    // The full word goes out as a piece of 4 bytes, followed by a piece of 0. An output callback
    // must therefore accept a call with no bytes.
    EXPECT_EQ(word.sink.pieces, (std::vector<std::uint32_t>{4, 0}));
    BitWriter refuse;
    refuse.sink.refuse_after = 0;
    // Sixteen words of 4 bytes exactly fill the 64-byte work buffer, so the callback isn't needed
    // yet and these writes succeed. The next word has to make room first and meets the refusal.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vell_code_io_write(&refuse.w, 0, 32), VELL_OK);
    EXPECT_EQ(vell_code_io_write(&refuse.w, 0, 32), VELL_ERR_OUTPUT);  // the buffer is full
    // The failure stays with the writer: later items and the unlock report it too, so a caller may
    // write several items and still notice the error at the end.
    EXPECT_EQ(vell_code_io_write_macroid(&refuse.w, 0), VELL_ERR_OUTPUT);
    EXPECT_EQ(vell_code_io_write_unlock(&refuse.w), VELL_ERR_OUTPUT);
}

// Feeds bits spelled out by hand, so a mistake shared by writer and reader can't hide here as it
// could in a round trip.
TEST(VellCodeIo, ReadersDecodeHandMadeCodes) {
    struct Case {
        const char* name;
        std::string bits;
        std::uint32_t k;
        std::int8_t e0, e1;
    };
    // Residuals are folded to 0, -1, 1, -2, ... = 0, 1, 2, 3, ... before coding. With k 0, 3 folds
    // to 6: six zeros and a 1. 4 folds to 8 and takes the escape: seven zeros, a 1 and a byte
    // holding 8 - 1 = 7. -128 folds to 255, so its byte is 254, and byte 255 means 256, which
    // wraps to 0. With k 1, 6 splits into 3 zeros, a 1 and the low bit 0.
    const Case pairs[] = {
        {"k0 0 and -1",
         "1"
         "01",
         0, 0, -1},
        {"k0 3 and 4 (escape)",
         "0000001"
         "00000001"
         "00000111",
         0, 3, 4},
        {"escape 255 is 0",
         "00000001"
         "11111111"
         "1",
         0, 0, 0},
        {"k2 -128 escape",
         "00000001"
         "11111110"
         "100",
         2, -128, 0},
        {"k1 3",
         "0001"
         "0"
         "10",
         1, 3, 0},
    };
    for (const auto& c : pairs) {
        BitReader br(pack(c.bits), 1);
        // Filled with 9, which no case expects, so a residual that isn't stored shows up.
        std::int8_t e[2] = {9, 9};
        EXPECT_EQ(vell_read_2err(&br.r, c.k, e), VELL_OK) << c.name;
        EXPECT_EQ(e[0], c.e0) << c.name;
        EXPECT_EQ(e[1], c.e1) << c.name;
        std::uint64_t bits = 0;
        vell_code_io_get_readbits_64(&br.r, &bits);
        // The count must equal the hand-made bits without their padding. A reader that gave the
        // right values but took a bit too many would spoil the item after it.
        EXPECT_EQ(bits, c.bits.size()) << c.name;
    }
    // Ids, runs and the map of a bumpy5 block listing only position 2, as the line decoder
    // reads them.
    BitReader br(pack("0011"
                      "00111"
                      "011"
                      "1111111111"
                      "1"
                      "01"
                      "0010"
                      "01111111"
                      "1"),
                 1);
    std::uint32_t id = 0, n = 0, mask = 0;
    vell_residuals e{};
    EXPECT_EQ(vell_code_io_read_macroid(&br.r, &id), VELL_OK);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(vell_code_io_read_microid(&br.r, &id), VELL_OK);
    EXPECT_EQ(id, 2u);
    // The class readers start behind the class id, which read_microid has already taken. The map,
    // the tab id and the residuals are read here.
    EXPECT_EQ(vell_code_io_read_bumpy5err(&br.r, e, &mask), VELL_OK);
    // 011 marks the last position of the first group of three, and ten 1s leave the other groups
    // empty, which gives mask bit 2.
    EXPECT_EQ(mask, 0x4u);
    EXPECT_EQ(e[0][2], -1);
    EXPECT_EQ(vell_code_io_read_macroid(&br.r, &id), VELL_OK);
    EXPECT_EQ(id, 3u);  // second in the order after 2
    EXPECT_EQ(vell_code_io_read_run(&br.r, &n), VELL_OK);
    EXPECT_EQ(n, 81u);
    EXPECT_EQ(vell_code_io_read_run(&br.r, &n), VELL_OK);
    EXPECT_EQ(n, 1u);
    // Past the end: zeros, and 11.
    EXPECT_EQ(vell_code_io_read(&br.r, &n, 16), VELL_ERR_NEED_DATA);
    EXPECT_EQ(n, 0u);
    // A map marking position 32 is refused.
    BitReader b32(pack("1111111111"
                       "0100"
                       "1"
                       "01"
                       "01"),
                  1);
    // Eleven groups of three cover positions 0 to 32, one more than a block has, so a map can name
    // a position that doesn't exist. The reader has to refuse it rather than store a residual
    // outside its row.
    EXPECT_EQ(vell_code_io_read_bumpy5err(&b32.r, e, nullptr), VELL_ERR_STREAM);
}

// Writes a random sequence of every item, reads it back with the readers.
TEST(VellCodeIo, RandomRoundTrip) {
    // With a fixed seed each run gives the same items, so the item number in a failure message can
    // be found again.
    std::mt19937 rng(7);
    for (std::uint32_t channels = 1; channels <= 4; ++channels) {
        BitWriter bw(channels);
        const vell_img_dimension dims{32, 1, 8 * channels};
        const vell_dpcm none{};
        ASSERT_EQ(vell_code_io_write_header(&bw.w, &dims, &none), VELL_OK);
        // What was written, kept for the comparison. The arrays start as zeros, so unlisted
        // positions, unused channels and raw bytes beyond the width compare as 0.
        struct Item {
            std::uint32_t kind;  // 0 macro, 1 run, 2 raw, 3..12 micro id + class
            std::uint32_t value;
            std::uint32_t mask;
            std::uint8_t k[4];
            vell_residuals e;
            std::uint8_t raw[128];
        };
        std::vector<Item> items(300);
        for (auto& it : items) {
            it = Item{};
            it.kind = rng() % 13;
            if (it.kind == 0) it.value = rng() % 6;
            if (it.kind == 1) it.value = 1 + rng() % 81;
            if (it.kind == 2) {
                it.value = 1 + rng() % 32;
                // Only the bytes of the chosen width are random. The rest stay 0, and the later
                // comparison of all 128 bytes also shows that nothing was stored behind the width.
                for (std::uint32_t i = 0; i < it.value * channels; ++i)
                    it.raw[i] = static_cast<std::uint8_t>(rng());
            }
            if (it.kind < 3) continue;
            const std::uint32_t micro = it.kind - 3;
            // The positions each class carries, by micro id. The first three are 0 because those
            // classes take a random mask, and the fourth because flat carries none.
            static const std::uint32_t kCarried[10] = {
                0, 0, 0, 0, 0x55555555, 0xAAAAAAAA, 0x49249249, 0x92492492, 0x24924924, 0xFFFFFFFF};
            it.mask =
                micro <= 2 ? static_cast<std::uint32_t>(rng()) & (rng() | rng()) : kCarried[micro];
            // Decides position 31 once more by a coin toss. It is the last real position in the
            // final group of three, next to the one that doesn't exist.
            if (micro == 2) it.mask &= 0x7FFFFFFFu | (rng() & 0x80000000u);
            for (std::uint32_t c = 0; c < channels; ++c) {
                it.k[c] = static_cast<std::uint8_t>(rng() % 7);
                // Residuals stay 0 outside the mask, since the writers leave those positions out
                // and the reader could not give them back. Inside it, about two in three lie
                // between -4 and 4 for the short codes, and the others span the full byte to reach
                // the escape.
                for (std::uint32_t p = 0; p < 32; ++p)
                    if (micro != 3 && ((it.mask >> p) & 1u))
                        it.e[c][p] = static_cast<std::int8_t>(rng() % 3 ? rng() % 9 - 4 : rng());
            }
        }
        // The class writers put out the class id themselves, so there is no separate call for it
        // here, while the reading side needs one.
        for (const auto& it : items) {
            std::uint32_t rc = VELL_OK;
            switch (it.kind) {
                case 0:
                    rc = vell_code_io_write_macroid(&bw.w, it.value);
                    break;
                case 1:
                    rc = vell_code_io_write_run(&bw.w, it.value);
                    break;
                case 2:
                    rc = vell_code_io_write_raw(&bw.w, it.raw, it.value);
                    break;
                case 3:
                    rc = vell_code_io_write_bumpy3err(&bw.w, it.k, it.e, it.mask);
                    break;
                case 4:
                    rc = vell_code_io_write_bumpy4err(&bw.w, it.k, it.e, it.mask);
                    break;
                case 5:
                    rc = vell_code_io_write_bumpy5err(&bw.w, it.k, it.e, it.mask);
                    break;
                case 6:
                    rc = vell_code_io_write_flaterr(&bw.w);
                    break;
                case 7:
                    rc = vell_code_io_write_s2aerr(&bw.w, it.k, it.e);
                    break;
                case 8:
                    rc = vell_code_io_write_s2berr(&bw.w, it.k, it.e);
                    break;
                case 9:
                    rc = vell_code_io_write_s3aerr(&bw.w, it.k, it.e);
                    break;
                case 10:
                    rc = vell_code_io_write_s3berr(&bw.w, it.k, it.e);
                    break;
                case 11:
                    rc = vell_code_io_write_s3cerr(&bw.w, it.k, it.e);
                    break;
                default:
                    rc = vell_code_io_write_normerr(&bw.w, it.k, it.e);
                    break;
            }
            ASSERT_EQ(rc, VELL_OK);
        }
        std::uint64_t written = 0;
        // Taken before the flush, so this is the length of the items and header without depending
        // on how the end is filled up.
        vell_code_io_get_writebits_64(&bw.w, &written);
        const auto stream = bw.bytes();
        // Memory form, then callback form.
        for (int form = 0; form < 2; ++form) {
            vell_reader r{};
            // SIZE_MAX lifts the limit per call, so this run tests the callback path itself and
            // not the handling of short input.
            Source source{&stream, 0, SIZE_MAX};
            // Room for the whole stream and some more, so no item should have to stop for lack of
            // data.
            std::vector<std::uint8_t> work(stream.size() + 64);
            const vell_stream page{stream.data(), stream.size()};
            vell_img_dimension got{};
            vell_dpcm dpcm{};
            if (form == 0) {
                ASSERT_EQ(vell_code_io_readinit_page(&r, &page), VELL_OK);
                ASSERT_EQ(vell_code_io_read_header(&r, &got, &dpcm), VELL_OK);
            } else {
                ASSERT_EQ(vell_code_io_readinit(&r, source_read, &source), VELL_OK);
                ASSERT_EQ(vell_code_io_read_header(&r, &got, &dpcm), VELL_OK);
                // In the callback form the header is read before there is a work buffer. The
                // buffer must be in place before the first item.
                ASSERT_EQ(vell_code_io_read_set_work(&r, work.data(),
                                                     static_cast<std::uint32_t>(work.size())),
                          VELL_OK);
            }
            ASSERT_EQ(got.depth, dims.depth);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const auto& it = items[i];
                std::uint32_t v = 0, mask = 0;
                vell_residuals e{};
                std::uint8_t raw[128] = {};
                if (it.kind == 0) {
                    ASSERT_EQ(vell_code_io_read_macroid(&r, &v), VELL_OK);
                    ASSERT_EQ(v, it.value) << "item " << i;
                    continue;
                }
                if (it.kind == 1) {
                    ASSERT_EQ(vell_code_io_read_run(&r, &v), VELL_OK);
                    ASSERT_EQ(v, it.value) << "item " << i;
                    continue;
                }
                if (it.kind == 2) {
                    ASSERT_EQ(vell_code_io_read_raw(&r, raw, it.value), VELL_OK);
                    // Compares the full array and not just the pixels of this width.
                    ASSERT_EQ(std::memcmp(raw, it.raw, sizeof raw), 0) << "item " << i;
                    continue;
                }
                ASSERT_EQ(vell_code_io_read_microid(&r, &v), VELL_OK);
                // Kinds 3 to 12 stand for micro ids 0 to 9. A wrong id here would also send the
                // switch below to the wrong reader.
                ASSERT_EQ(v, it.kind - 3) << "item " << i;
                std::uint32_t rc = VELL_OK;
                switch (v) {
                    case 0:
                        rc = vell_code_io_read_bumpy3err(&r, e, &mask);
                        break;
                    case 1:
                        rc = vell_code_io_read_bumpy4err(&r, e, &mask);
                        break;
                    case 2:
                        rc = vell_code_io_read_bumpy5err(&r, e, &mask);
                        break;
                    case 3:
                        rc = vell_code_io_read_flaterr(&r, e);
                        break;
                    case 4:
                        rc = vell_code_io_read_s2aerr(&r, e);
                        break;
                    case 5:
                        rc = vell_code_io_read_s2berr(&r, e);
                        break;
                    case 6:
                        rc = vell_code_io_read_s3aerr(&r, e);
                        break;
                    case 7:
                        rc = vell_code_io_read_s3berr(&r, e);
                        break;
                    case 8:
                        rc = vell_code_io_read_s3cerr(&r, e);
                        break;
                    default:
                        rc = vell_code_io_read_normerr(&r, e);
                        break;
                }
                ASSERT_EQ(rc, VELL_OK) << "item " << i;
                // Only the first three classes store a map. For the others the mask follows from
                // the id, and their readers don't report one.
                if (v <= 2) {
                    ASSERT_EQ(mask, it.mask) << "item " << i;
                }
                ASSERT_EQ(std::memcmp(e, it.e, sizeof e), 0) << "item " << i << " micro " << v;
            }
            std::uint64_t read = 0;
            vell_code_io_get_readbits_64(&r, &read);
            // Both forms have to use up exactly the bits written, header included, so no item may
            // read short or long even if its values came out right.
            EXPECT_EQ(read, written) << channels << " channels, form " << form;
        }
    }
}

// Classes written by the writers decode through the line decoder: lft blocks on one line.
TEST(VellCodeIo, WrittenClassesDecodeByTheLineDecoder) {
    // Ten blocks, one for each micro id, with 3 channels so that the order of channels within an
    // item matters as well.
    constexpr std::uint32_t C = 3, kBlocks = 10;
    std::mt19937 rng(3);
    Sink sink;
    std::vector<std::uint8_t> work(64);
    vell_writer w{};
    vell_code_io_writeinit(&w, vell_test::sink_write, &sink);
    vell_code_io_write_set_work(&w, work.data(), 64);
    vell_code_io_set_color(&w, C);
    const vell_img_dimension dims{32 * kBlocks, 1, 8 * C};
    const vell_dpcm none{};
    ASSERT_EQ(vell_code_io_write_header(&w, &dims, &none), VELL_OK);
    std::vector<std::uint8_t> expect(32 * kBlocks * C);
    // Reconstructed pixel to the left, per channel. It starts at 0 for the line and is carried
    // across block borders, as left prediction needs.
    std::uint8_t left[C] = {};
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
        const std::uint32_t micro = b;  // every class once
        // Free masks for the three bumpy classes, fixed ones for the rest. 0x924 lists positions
        // 2, 5, 8 and 11.
        static const std::uint32_t kCarried[10] = {0x0F0F0F0F, 0x0F0F0F00, 0x00000924, 0,
                                                   0x55555555, 0xAAAAAAAA, 0x49249249, 0x92492492,
                                                   0x24924924, 0xFFFFFFFF};
        const std::uint32_t mask = kCarried[micro];
        vell_residuals e{};
        std::uint8_t k[4] = {};
        for (std::uint32_t c = 0; c < C; ++c) {
            k[c] = static_cast<std::uint8_t>(rng() % 7);
            for (std::uint32_t p = 0; p < 32; ++p)
                if ((mask >> p) & 1u) e[c][p] = static_cast<std::int8_t>(rng());
        }
        // Macro id 2 selects the left predictor. It goes before the class item of each block, in
        // the order the decoder reads them.
        ASSERT_EQ(vell_code_io_write_macroid(&w, 2), VELL_OK);
        switch (micro) {
            case 0:
                vell_code_io_write_bumpy3err(&w, k, e, mask);
                break;
            case 1:
                vell_code_io_write_bumpy4err(&w, k, e, mask);
                break;
            case 2:
                vell_code_io_write_bumpy5err(&w, k, e, mask);
                break;
            case 3:
                vell_code_io_write_flaterr(&w);
                break;
            case 4:
                vell_code_io_write_s2aerr(&w, k, e);
                break;
            case 5:
                vell_code_io_write_s2berr(&w, k, e);
                break;
            case 6:
                vell_code_io_write_s3aerr(&w, k, e);
                break;
            case 7:
                vell_code_io_write_s3berr(&w, k, e);
                break;
            case 8:
                vell_code_io_write_s3cerr(&w, k, e);
                break;
            default:
                vell_code_io_write_normerr(&w, k, e);
                break;
        }
        // Undoes left prediction by hand: each residual is added to the pixel on its left, modulo
        // 256. Pixels have to be the outer loop here because the output is interleaved by channel.
        for (std::uint32_t p = 0; p < 32; ++p)
            for (std::uint32_t c = 0; c < C; ++c)
                expect[(b * 32 + p) * C + c] = left[c] =
                    static_cast<std::uint8_t>(left[c] + e[c][p]);
    }
    // Without the flush the last words would still sit in the work buffer and the sink would hold
    // a cut-off stream.
    ASSERT_EQ(vell_code_io_flush(&w), VELL_OK);
    const vell_stream s{sink.bytes.data(), sink.bytes.size()};
    vell_handle* h = vell_decode_alloc_page(&s);
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> row(expect.size());
    EXPECT_EQ(vell_decode_line(h, row.data()), VELL_OK);
    EXPECT_EQ(row, expect);
    vell_decode_free(h);
}

TEST(VellSearch, CandidatesAndColourStep) {
    vell_encoder enc{};
    // One channel, width 3: X = 10, 20, 5 over U = 8, 30, 0, left 4 over 2.
    const std::uint8_t x[3] = {10, 20, 5}, u[3] = {8, 30, 0}, left[8] = {4, 0, 0, 0, 2, 0, 0, 0};
    // A non-zero fill, so the zeros expected behind the width must have been written by the call
    // and can't be left over.
    std::memset(&enc.cand, 0x55, sizeof enc.cand);
    ASSERT_EQ(vell_all_dpcm(&enc, x, u, left, 1, 3), VELL_OK);
    // Left: 20 - 10 = 10. Linear predicts left + above - above-left, so the second pixel is 20 -
    // (10 + 30 - 8) = -12. Average is 20 - (10 + 30) / 2 = 0. The first pixel uses left 4 and
    // above-left 2, which sit at offsets 0 and 4 of the left array.
    const std::int8_t lft[4] = {6, 10, -15, 0}, lin[4] = {0, -12, 15, 0}, avg[4] = {4, 0, -5, 0};
    EXPECT_EQ(std::memcmp(enc.cand[0][0], lft, 4), 0);
    EXPECT_EQ(std::memcmp(enc.cand[1][0], lin, 4), 0);
    EXPECT_EQ(std::memcmp(enc.cand[2][0], avg, 4), 0);
    EXPECT_EQ(enc.cand[0][0][31], 0);
    // Array 3 is in pixel order.
    const std::uint8_t x2[4] = {1, 2, 4, 8}, l2[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(vell_lftmch_dpcm(&enc, x2, l2, 2, 2), VELL_OK);
    EXPECT_EQ(enc.cand_pixels[0], 1);
    EXPECT_EQ(enc.cand_pixels[1], 1);
    EXPECT_EQ(enc.cand_pixels[2], 3);
    EXPECT_EQ(enc.cand_pixels[3], 6);
    EXPECT_EQ(enc.cand[0][1][1], 6);
    EXPECT_EQ(vell_lftmch_dpcm(&enc, x2, l2, 2, 33), VELL_ERR_ARGUMENT);

    // Reference 1, flags 1, 0, 1: channel 1 comes off channels 0 and 2 and goes back on.
    vell_residuals e{};
    // The values reach 2 * 50 + 31 = 131 and wrap in a signed byte. The step has to work modulo
    // 256, or the way back would not restore them exactly.
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 32; ++p) e[c][p] = static_cast<std::int8_t>(c * 50 + p);
    vell_residuals orig;
    std::memcpy(orig, e, sizeof e);
    const vell_dpcm d{1, {1, 0, 1, 0}};
    ASSERT_EQ(vell_color_dpcm(e, 3, &d), VELL_OK);
    EXPECT_EQ(e[0][5], static_cast<std::int8_t>(5 - 55));
    EXPECT_EQ(e[1][5], 55);
    EXPECT_EQ(e[2][5], static_cast<std::int8_t>(105 - 55));
    // The reference channel itself is left unchanged by the forward step, which is what lets the
    // inverse add it back.
    ASSERT_EQ(vell_color_idpcm(e, 3, &d), VELL_OK);
    EXPECT_EQ(std::memcmp(e, orig, sizeof e), 0);
    // Reference 1 doesn't exist in a one-channel image, yet the call succeeds and changes nothing,
    // unlike the cases below.
    EXPECT_EQ(vell_color_dpcm(e, 1, &d), VELL_OK);  // one channel: nothing
    EXPECT_EQ(std::memcmp(e, orig, sizeof e), 0);
    // A reference must be smaller than the channel count: 3 is out of range for 3 channels, and 4
    // for any count.
    const vell_dpcm far{3, {1, 0, 0, 0}}, bad{4, {}};
    EXPECT_EQ(vell_color_dpcm(e, 3, &far), VELL_ERR_DPCM);
    EXPECT_EQ(vell_color_idpcm(e, 3, &bad), VELL_ERR_DPCM);
}

// One block of the first line (above all 0), one channel; left differences of 1 at the mask.
TEST(VellSearch, LevelsChooseClassAndPredictor) {
    using Search = std::uint32_t (*)(vell_answer*, vell_encoder*, const vell_block_record*);
    const Search levels[4] = {vell_optimum_search_best, vell_optimum_search_high,
                              vell_optimum_search_soso, vell_optimum_search_low};
    struct Case {
        std::uint32_t mask;
        std::uint32_t micro;
        std::uint32_t macro[4];  // by level 0 to 3
    };
    // No differences give flat. 0x924 fits the positions of s3c, but listing 4 pixels beats
    // carrying all ten. The full mask of that class picks it, and five neighbours in a row lead to
    // norm.
    const Case cases[] = {
        {0, 3, {2, 2, 2, 2}},
        {0x00000924, 2, {2, 2, 2, 2}},  // 4 pixels: bumpy5, not s3c
        {0x24924924, 8, {2, 2, 2, 2}},
        {0x0000001F, 9, {0, 0, 0, 2}},  // dense start: norm; lin ties lft, avg is worse
    };
    std::vector<std::uint8_t> above(32, 0);
    for (const auto& c : cases) {
        std::vector<std::uint8_t> line(32);
        std::uint8_t v = 7;
        for (int p = 0; p < 32; ++p)
            line[p] = v = static_cast<std::uint8_t>(v + ((c.mask >> p) & 1));
        // The left neighbour 7 makes position 0's left difference 0.
        vell_block_record b{line.data(), above.data(), {7}, {0}, 1, 1, 32};
        for (std::uint32_t level = 0; level < 4; ++level) {
            vell_encoder enc{};
            // Deliberately a fixed value while the four searches are called directly, so the check
            // below shows that a search neither needs nor changes this setting.
            enc.level = 2;
            vell_answer a{};
            ASSERT_EQ(levels[level](&a, &enc, &b), VELL_OK);
            EXPECT_EQ(a.micro_id, c.micro) << std::hex << c.mask << " level " << level;
            EXPECT_EQ(a.macro_id, c.macro[level]) << std::hex << c.mask << " level " << level;
            EXPECT_EQ(a.mask, c.mask);
            EXPECT_EQ(a.nonzero, static_cast<std::uint32_t>(__builtin_popcount(c.mask)));
            EXPECT_EQ(enc.level, 2u);  // the encoder's own level stays
            if (c.micro == 2) {
                EXPECT_EQ(a.k[0], 1);  // mean 1 -> k 1
            }
        }
    }
    vell_encoder enc{};
    vell_answer a{};
    // Width 33 is one more than a block holds and has to be refused. The arrays have only 32
    // bytes, so the check must come before any pixel is read.
    vell_block_record wide{above.data(), above.data(), {}, {}, 1, 1, 33};
    EXPECT_EQ(vell_optimum_search_soso(&a, &enc, &wide), VELL_ERR_ARGUMENT);
}

// Drives the block encoder over an image as the line encoder does.
std::vector<std::uint8_t> block_encode(const std::vector<std::uint8_t>& img,
                                       vell_img_dimension dims, std::uint32_t level,
                                       const vell_dpcm& dpcm) {
    vell_image_info info{};
    vell_info_init(&info, dims);
    Sink sink;
    vell_encoder* enc = vell_blk_enc_alloc(vell_test::sink_write, &sink, &info);
    EXPECT_NE(enc, nullptr);
    if (!enc) return {};
    EXPECT_EQ(vell_blk_enc_set_level(enc, level), VELL_OK);
    EXPECT_EQ(vell_blk_enc_set_dpcm(enc, &dpcm), VELL_OK);
    // The header goes out after the colour step is set, because it records that setting and the
    // decoder takes it from there.
    EXPECT_EQ(vell_blk_enc_header(enc, &info), VELL_OK);
    const std::uint32_t C = info.channels;
    const std::vector<std::uint8_t> zero(info.line_bytes, 0);
    for (std::uint32_t y = 0; y < dims.height; ++y) {
        const std::uint8_t* line = img.data() + std::size_t{y} * info.line_bytes;
        // The first line has no line above and is predicted from zeros. The decoder has to use the
        // same zeros or its pixels would drift.
        const std::uint8_t* prev = y ? line - info.line_bytes : zero.data();
        vell_blk_enc_lock(enc);
        for (std::uint32_t bk = 0; bk < info.blocks_per_line; ++bk) {
            const std::size_t off = std::size_t{bk} * 32 * C;
            // The block record has one pixel pointer for both directions, and the decoder writes
            // through it. The cast is what lets the constant image be used here.
            vell_block_record b{const_cast<std::uint8_t*>(line + off),
                                prev + off,
                                {},
                                {},
                                1,
                                C,
                                bk + 1 == info.blocks_per_line ? info.last_block_width : 32};
            // The first block of a line keeps the zeros as neighbours. Later blocks take the pixel
            // just before their start, C bytes back, in this line and in the one above.
            if (bk) {
                std::memcpy(b.left, line + off - C, C);
                std::memcpy(b.above_left, prev + off - C, C);
            }
            EXPECT_EQ(vell_blk_enc_encode(enc, &b), VELL_OK);
        }
        if (y + 1 == dims.height) {
            // The last line ends the stream before it is unlocked: first terminate, for what the
            // encoder still holds back, then the flush for the last bytes.
            EXPECT_EQ(vell_blk_enc_terminate(enc), VELL_OK);
            EXPECT_EQ(vell_blk_enc_flush(enc), VELL_OK);
        }
        EXPECT_EQ(vell_blk_enc_unlock(enc), VELL_OK);
    }
    std::uint64_t bits = 0;
    vell_blk_enc_writebits_64(enc, &bits);
    // Bits are rounded up to bytes, so at most 7 bits of filling may follow the last code.
    EXPECT_EQ((bits + 7) / 8, sink.bytes.size());
    vell_blk_enc_free(enc);
    return sink.bytes;
}

// Decodes with the block decoder; a callback source hands out `piece` bytes per call and every
// 11 is answered with a rewind to the line start and a retry.
std::vector<std::uint8_t> block_decode(const std::vector<std::uint8_t>& stream, std::size_t piece) {
    Source src{&stream, 0, piece};
    const vell_stream page{stream.data(), stream.size()};
    // Piece 0 selects the memory form. It would otherwise stand for a source that gives nothing
    // after its header.
    vell_reader* r = piece ? vell_blk_dec_alloc(source_read, &src) : vell_blk_dec_alloc_page(&page);
    EXPECT_NE(r, nullptr);
    if (!r) return {};
    vell_image_info info{};
    EXPECT_EQ(vell_blk_dec_header(r, &info), VELL_OK);
    // Needs the dimensions from the header, so it comes after the header call and before the first
    // block.
    EXPECT_EQ(vell_blk_dec_set_work(r, &info), VELL_OK);
    const std::uint32_t C = info.channels;
    std::vector<std::uint8_t> out(std::size_t{info.line_bytes} * info.height);
    const std::vector<std::uint8_t> zero(info.line_bytes, 0);
    vell_read_state snap{};
    for (std::uint32_t y = 0; y < info.height; ++y) {
        std::uint8_t* line = out.data() + std::size_t{y} * info.line_bytes;
        const std::uint8_t* prev = y ? line - info.line_bytes : zero.data();
        // Taken at the line start, ahead of the first block. It has to hold the adaptive orders as
        // well as the position, since a retry decodes the same codes again.
        vell_blk_dec_snapshoot(&snap, r);
        std::uint32_t rc = VELL_OK;
        // Each retry starts the line over once more data may have come in. The bound keeps a
        // stream that makes no progress from hanging the test.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            vell_blk_dec_lock(r);
            // Stops at the first failing block, as later ones depend on its pixels and on the
            // position in the stream.
            for (std::uint32_t bk = 0; bk < info.blocks_per_line && rc == VELL_OK; ++bk) {
                const std::size_t off = std::size_t{bk} * 32 * C;
                vell_block_record b{line + off,
                                    prev + off,
                                    {},
                                    {},
                                    1,
                                    C,
                                    bk + 1 == info.blocks_per_line ? info.last_block_width : 32};
                if (bk) {
                    // The neighbours come from pixels already decoded into the output. On a retry
                    // they are written again from block 0, so nothing from the broken-off attempt
                    // is used.
                    std::memcpy(b.left, line + off - C, C);
                    std::memcpy(b.above_left, prev + off - C, C);
                }
                rc = vell_blk_dec_decode(r, &b);
            }
            if (rc != VELL_ERR_NEED_DATA) break;
            vell_blk_dec_rewind(r, &snap);
            // Cleared by hand, because the block loop above runs only while the code is OK.
            rc = VELL_OK;
        }
        EXPECT_EQ(rc, VELL_OK) << "line " << y;
        vell_blk_dec_unlock(r);
    }
    vell_blk_dec_free(r);
    return out;
}

struct BlockCase {
    Pattern pattern;
    vell_img_dimension dims;
    std::uint32_t level;
    vell_dpcm dpcm;
};

// Fixture for the parameterised cases only. Their suite name gets the instantiation prefix, so
// they stay apart from the plain test of the same name below.
class VellBlockLevel : public ::testing::TestWithParam<BlockCase> {};

TEST_P(VellBlockLevel, MatchesTheLineCoder) {
    const BlockCase& c = GetParam();
    const auto img = make_image(c.pattern, c.dims.width, c.dims.height, c.dims.depth, 5);
    const auto ref = vell_test::encode(img, c.dims, c.level, c.dpcm);
    ASSERT_FALSE(ref.empty());
    // Byte equality, not just a correct round trip: block and line encoder must make the same
    // choice in every block.
    EXPECT_EQ(block_encode(img, c.dims, c.level, c.dpcm), ref);
    EXPECT_EQ(block_decode(ref, 0), img);
    // Pieces of 97 bytes are no multiple of 4, so the input breaks off inside words and codes and
    // the rewind path is used.
    EXPECT_EQ(block_decode(ref, 97), img);
}

// Covers levels 0 to 3 and 1 to 4 channels. No width is a multiple of 32, so each line ends in a
// partial block: 100 leaves 4 pixels, 70 leaves 6, and 33 and 65 leave 1.
INSTANTIATE_TEST_SUITE_P(
    PatternsAndDepths, VellBlockLevel,
    ::testing::Values(BlockCase{Pattern::Classes, {100, 9, 8}, 0, {}},
                      BlockCase{Pattern::Text, {3000, 4, 8}, 2, {}},
                      BlockCase{Pattern::Gradient, {70, 5, 24}, 1, {1, {1, 0, 1, 0}}},
                      BlockCase{Pattern::Noise, {33, 3, 32}, 3, {0, {0, 1, 1, 1}}},
                      BlockCase{Pattern::Classes, {65, 6, 16}, 2, {1, {1, 0, 0, 0}}}));

TEST(VellBlockLevel, SettingsAndSizes) {
    vell_image_info info{};
    vell_info_init(&info, {64, 2, 24});
    Sink sink;
    vell_encoder* enc = vell_blk_enc_alloc(vell_test::sink_write, &sink, &info);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(vell_blk_enc_set_level(enc, 4), VELL_ERR_LEVEL);
    // A refused level leaves the default in place.
    EXPECT_EQ(enc->level, VELL_LEVEL_SOSO);
    const vell_dpcm bad{4, {}};
    EXPECT_EQ(vell_blk_enc_set_dpcm(enc, &bad), VELL_ERR_DPCM);
    std::vector<std::uint8_t> px(32 * 3, 1), above(32 * 3, 0);
    vell_block_record wrong{px.data(), above.data(), {}, {}, 1, 4, 32};
    // The pixel buffer has room for 3 channels, while this record claims 4 and would need 128
    // bytes. The mismatch has to be found before pixels are read.
    EXPECT_EQ(vell_blk_enc_encode(enc, &wrong), VELL_ERR_ARGUMENT);  // channels differ
    // A rewind restores the bit count and the adaptive orders of the snapshot.
    vell_encoder snap{};
    // No header has been written, so the snapshot is taken at 0 bits with the starting orders, and
    // the checks after the rewind expect just that.
    ASSERT_EQ(vell_blk_enc_snapshoot(&snap, enc), VELL_OK);
    vell_block_record block{px.data(), above.data(), {}, {}, 1, 3, 32};
    ASSERT_EQ(vell_blk_enc_encode(enc, &block), VELL_OK);
    std::uint64_t bits = 0;
    vell_blk_enc_writebits_64(enc, &bits);
    EXPECT_GT(bits, 0u);
    ASSERT_EQ(vell_blk_enc_rewind(enc, &snap), VELL_OK);
    vell_blk_enc_writebits_64(enc, &bits);
    EXPECT_EQ(bits, 0u);
    // The order must go back together with the bit count. Otherwise the block would be coded
    // differently the second time and the decoder would lose step.
    EXPECT_EQ(enc->writer.macro.id_at[0], 0u);
    vell_blk_enc_free(enc);
    EXPECT_EQ(vell_blk_enc_alloc(nullptr, &sink, &info), nullptr);
    EXPECT_EQ(vell_blk_dec_alloc(nullptr, &sink), nullptr);

    std::uint32_t n = 0, worst = 0;
    ASSERT_EQ(vell_blk_enc_alloc_bytes(&n), VELL_OK);
    // Pins the size a caller has to provide, so a change to the encoder's layout shows up here.
    EXPECT_EQ(n, 2152u);
    ASSERT_EQ(vell_get_worst_line_code_bytes(&worst, {64, 2, 24}), VELL_OK);
    ASSERT_EQ(vell_blk_dec_alloc_bytes(&n, {64, 2, 24}), VELL_OK);
    // The callback form needs the fixed part plus a work buffer for the longest possible line,
    // rounded up by vell_get_align. The memory form below reads in place and needs the fixed part
    // alone.
    EXPECT_EQ(n, 960u + vell_get_align(worst));
    ASSERT_EQ(vell_blk_dec_alloc_page_bytes(&n, {64, 2, 24}), VELL_OK);
    EXPECT_EQ(n, 960u);
    EXPECT_EQ(vell_blk_dec_alloc_page_bytes(&n, {64, 2, 12}), VELL_ERR_DEPTH);

    // A header callback that answers with 31 bytes fails the header read.
    const std::vector<std::uint8_t> short_head(31, 'v');
    Source src{&short_head, 0, 100};
    vell_reader* r = vell_blk_dec_alloc(source_read, &src);
    ASSERT_NE(r, nullptr);
    vell_image_info got{};
    // One byte short of a header is a header error and not a request for more data, so the retry
    // used for lines doesn't apply here.
    EXPECT_EQ(vell_blk_dec_header(r, &got), VELL_ERR_HEADER);
    vell_blk_dec_free(r);
}

}  // namespace
