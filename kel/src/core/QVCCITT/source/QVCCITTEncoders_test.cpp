// MH and MMR encoding: the documented bit patterns, the run codes, refused run lines, padding
// bits, and a sink that refuses bytes.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BitPage;
using qvccitt_testing::BytesIn;
using qvccitt_testing::BytesOut;
using qvccitt_testing::CodeStream;

using Bytes = std::vector<std::uint8_t>;
using MakeEncoder =
    std::function<std::unique_ptr<QVCCITTEncoder>(BytesOut&, std::uint32_t, std::uint32_t)>;

// Rows of a page through an encoder made by make(out, width, height).
Bytes encode_rows(const BitPage& page, const MakeEncoder& make) {
    // The bytes are copied out while the encoder still exists, so nothing its destructor might do
    // can add to them: the last row itself has to push out its final partial byte. A failed row is
    // reported but does not stop the loop, as gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    BytesOut out;
    auto encoder = make(out, page.width, page.height);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        EXPECT_TRUE(encoder->encode(page.row(y))) << "row " << y;
    }
    return out.bytes;
}

MakeEncoder mh(std::uint8_t end_marker, std::uint8_t eol_codes, std::uint8_t byte_aligned) {
    return [=](BytesOut& out, std::uint32_t width, std::uint32_t height) {
        // The option lives only until the lambda returns, while the encoder is used long after, so
        // the encoder may read it during construction only.
        const QVMHOption option(end_marker, 0, eol_codes, byte_aligned);
        return std::unique_ptr<QVCCITTEncoder>(
            new QVMHEncoder(&out, width, height, &option, nullptr, nullptr));
    };
}

MakeEncoder mmr(std::uint8_t end_marker, std::uint8_t byte_aligned) {
    return [=](BytesOut& out, std::uint32_t width, std::uint32_t height) {
        const QVMMROption option(end_marker, 0, byte_aligned);
        return std::unique_ptr<QVCCITTEncoder>(
            new QVMMREncoder(&out, width, height, &option, nullptr, nullptr));
    };
}

// Builds a page with one row per inner list; the list names the black pixels of its row by x, and
// an empty list gives a white row.
BitPage page_of(std::uint32_t width, std::vector<std::vector<std::uint32_t>> black) {
    BitPage page = qvccitt_testing::blank_page(width, static_cast<std::uint32_t>(black.size()));
    for (std::uint32_t y = 0; y < page.height; ++y) {
        for (const std::uint32_t x : black[y]) {
            page.set(x, y);
        }
    }
    return page;
}

TEST(QVCCITTEncoders, DocumentedBitPatterns) {
    // A white line of 8 is the single code 10011. In the aligned case 4 zero bits go before the
    // first 12-bit EOL, which then ends at bit 16; after the 5 code bits, 7 zeros make the second
    // EOL end at bit 40.
    const BitPage white8 = qvccitt_testing::blank_page(8, 2);
    // With height 1 the first row is also the last, so the end marker follows it at once: six EOLs
    // for MH, two for MMR.
    const BitPage one_line = qvccitt_testing::blank_page(8, 1);
    const BitPage run2560 = qvccitt_testing::blank_page(2560, 1);
    // The first row has a white reference, so it needs mode 4 with runs of 2 white and 2 black,
    // then one V0 for the end of the line. The second row matches the first and takes three V0
    // codes: two colour changes and the end. That gives the four mode(0) calls expected.
    const BitPage dots = page_of(8, {{2, 3}, {2, 3}});
    const struct {
        const char* name;
        Bytes ours;
        Bytes expected;
    } cases[] = {
        {"mh white lines: EOL then 10011, the next EOL right after",
         encode_rows(white8, mh(0, 1, 0)),
         CodeStream().eol().bits("10011").eol().bits("10011").bytes()},
        {"mh aligned EOLs end on byte boundaries", encode_rows(white8, mh(0, 1, 1)),
         CodeStream().bits("0000").eol().bits("10011").bits("0000000").eol().bits("10011").bytes()},
        {"mh without EOLs, aligned lines", encode_rows(white8, mh(0, 0, 1)),
         CodeStream().bits("10011").align().bits("10011").bytes()},
        {"mh last line with RTC", encode_rows(one_line, mh(1, 1, 0)),
         CodeStream().eol().bits("10011").eol().eol().eol().eol().eol().eol().bytes()},
        {"mh run 2560: make-up 2560 then terminating 0", encode_rows(run2560, mh(0, 0, 0)),
         CodeStream().bits("000000011111 00110101").bytes()},
        {"mmr white first line is V0, then EOFB", encode_rows(one_line, mmr(1, 0)),
         CodeStream().bits("1").eol().eol().bytes()},
        {"mmr line like its reference: V0 codes only", encode_rows(dots, mmr(0, 0)),
         CodeStream().mode(4).white(2).black(2).mode(0).mode(0).mode(0).mode(0).bytes()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ours, c.expected) << c.name;
    }
}

TEST(QVCCITTEncoders, RunCodesSplitIntoMakeUpCodes) {
    const struct {
        std::uint32_t run;
        const char* bits;
    } cases[] = {
        {2600, "000000011111 00101001"},               // 2560 + 40
        {5120, "000000011111 000000011111 00110101"},  // 2560 + 2560 + 0
        {1800, "00000001000 10011"},                   // 1792 + 8
    };
    for (const auto& c : cases) {
        BytesOut out;
        QVCCITTEncoder::BitsPuttableBuffer bits(&out);
        QVMHRunEncoder encoder(
            &bits, QVCCITTCodeTable(nullptr, QVCCITTTables::mh_white_table(nullptr)), nullptr);
        ASSERT_TRUE(encoder.encode(c.run));
        // The codes for 2600 are 12 + 8 = 20 bits, so the last four reach the sink only through
        // flush.
        ASSERT_TRUE(bits.flush());
        EXPECT_EQ(out.bytes, CodeStream().bits(c.bits).bytes()) << c.run;
    }
}

// One run line, values as given, through a fresh encoder of width 10 and height 1.
std::unique_ptr<QVCCITTEncoder> encode_line(const MakeEncoder& make,
                                            std::vector<std::uint32_t> values, BytesOut& out,
                                            bool& result) {
    auto encoder = make(out, 10, 1);
    // The line works on the array of this function's own parameter, which is gone after the
    // return. The returned encoder is therefore good for its status and for new rows, but must not
    // need this line again.
    QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
    // The constructor gets the capacity; count tells how many values are filled in, and take_line
    // reads no further than that.
    line.count = static_cast<std::uint32_t>(values.size());
    result = encoder->encode(line);
    return encoder;
}

// The width is 10, so 9 is the highest valid end. In the first case the run 2 to 5 makes 6 the
// next free pixel, and the start at 4 is refused. The last case has a valid run, but the values
// stop before an end pair is found.
TEST(QVCCITTEncoders, RunLinesOutOfOrderOrPastTheWidthAreRefused) {
    constexpr std::uint32_t e = qvrle_eol;
    const struct {
        const char* name;
        std::vector<std::uint32_t> values;
    } refused[] = {
        {"starts before the previous run's end + 1", {2, 5, 4, 6, e, e}},
        {"ends before it starts", {5, 3, e, e}},
        {"ends at the width", {7, 10, e, e}},
        {"starts past the width", {12, 14, e, e}},
        {"no end pair", {1, 2}},
    };
    for (const auto& make : {mh(1, 1, 0), mmr(1, 0)}) {
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            BytesOut out;
            bool result = true;
            const auto encoder = encode_line(make, c.values, out, result);
            EXPECT_FALSE(result);
            EXPECT_EQ(encoder->status.code, -2);
            // With a search position of 0, rfind can match only at the start, which makes this a
            // test for a prefix.
            EXPECT_EQ(std::string(encoder->status.message()).rfind("unrecoverable error.", 0), 0u);
            // Two bytes hold the 10 pixels, so the row itself is valid. It is refused because the
            // -2 left in the status blocks the encoder, and the code changes to -3.
            const unsigned char row[2] = {0, 0};
            EXPECT_FALSE(encoder->encode(row));
            EXPECT_EQ(encoder->status.code, -3);
            EXPECT_LT(out.bytes.size(), 8u);  // no flood of make-up codes
        }
    }
}

TEST(QVCCITTEncoders, TouchingRunsCodeLikeTheJoinedRun) {
    constexpr std::uint32_t e = qvrle_eol;
    for (const auto& make : {mh(1, 1, 0), mmr(1, 0)}) {
        BytesOut touching;
        BytesOut joined;
        bool touching_result = false;
        bool joined_result = false;
        // The runs 1 to 2, 3 to 3 and 4 to 6 each start right after the one before, so they are
        // joined step by step into 1 to 6.
        encode_line(make, {1, 2, 3, 3, 4, 6, e, e}, touching, touching_result);
        encode_line(make, {1, 6, e, e}, joined, joined_result);
        ASSERT_TRUE(touching_result && joined_result);
        EXPECT_EQ(touching.bytes, joined.bytes);
    }
}

TEST(QVCCITTEncoders, PaddingBitsNeverChangeTheCode) {
    // 1001 pixels end one bit into a byte, which leaves 7 padding bits there for the second page
    // to set.
    const BitPage page = qvccitt_testing::text_page(1001, 40, 5);
    const BitPage padded = qvccitt_testing::with_padding_set(page);
    // If both pages had the same bytes, the comparisons below would pass without testing anything.
    ASSERT_NE(page.rows, padded.rows);
    EXPECT_EQ(encode_rows(page, mh(1, 1, 0)), encode_rows(padded, mh(1, 1, 0)));
    EXPECT_EQ(encode_rows(page, mmr(1, 0)), encode_rows(padded, mmr(1, 0)));
}

TEST(QVCCITTEncoders, MmrRoundTripOfOddWidths) {
    // No width here is a multiple of 8, so each row ends inside a byte; 1 and 7 do not even fill
    // one.
    for (const std::uint32_t width : {1u, 7u, 33u, 1001u}) {
        SCOPED_TRACE(width);
        const BitPage page = qvccitt_testing::dithered_page(width, 24);
        for (const std::uint8_t aligned : {0, 1}) {
            BytesIn in(encode_rows(page, mmr(1, aligned)));
            // The settings have to repeat those of the encoder, as an aligned stream holds extra
            // bits between lines that the decoder must skip.
            const QVMMROption option(1, 0, aligned);
            QVMMRDecoder decoder(&in, width, page.height, &option, nullptr, nullptr);
            BitPage back = qvccitt_testing::blank_page(width, page.height);
            for (std::uint32_t y = 0; y < page.height; ++y) {
                ASSERT_TRUE(decoder.decode(back.row(y)));
                // A decoder can return true after a damaged line it recovered from, with a code
                // such as 12, so the result alone does not prove a clean row.
                ASSERT_EQ(decoder.status.code, 1);
            }
            EXPECT_EQ(back.rows, page.rows);
        }
    }
}

// Decoded rows are set 64 pixels a word: runs that end or begin at a word's edge, cross one or
// several, fill the row or a single pixel, at widths around a word and with a part word at the
// end, into rows first filled with a pattern.
TEST(QVCCITTEncoders, RoundTripOfRunsAcrossWordEdges) {
    for (const std::uint32_t width : {1u, 63u, 64u, 65u, 129u, 200u}) {
        SCOPED_TRACE(width);
        // At width 1 the end width - 2 wraps round to a huge value; the x < width test in the loop
        // below keeps that row white.
        const std::uint32_t runs[][2] = {{0, width - 1}, {0, 0},    {width - 1, width - 1},
                                         {62, 63},       {63, 64},  {64, 64},
                                         {1, width - 2}, {60, 130}, {127, 128},
                                         {0, 63},        {64, 127}, {128, 191}};
        // The two extra rows are the one with every other pixel set and the white one at the end.
        BitPage page = qvccitt_testing::blank_page(width, std::size(runs) + 2);
        for (std::uint32_t y = 0; y < std::size(runs); ++y) {
            // Runs are cut at the width: at width 65 the run 60 to 130 covers pixels 60 to 64, and
            // the run 127 to 128 disappears.
            for (std::uint32_t x = runs[y][0]; x <= runs[y][1] && x < width; ++x) {
                page.set(x, y);
            }
        }
        for (std::uint32_t x = 0; x < width; x += 2) {  // every other pixel; the last row white
            page.set(x, std::size(runs));
        }
        const struct {
            Bytes bytes;
            bool mmr;
        } codings[] = {{encode_rows(page, mh(1, 1, 0)), false},
                       {encode_rows(page, mmr(1, 0)), true}};
        for (const auto& coding : codings) {
            SCOPED_TRACE(coding.mmr ? "mmr" : "mh");
            BytesIn in(coding.bytes);
            std::unique_ptr<QVCCITTDecoder> decoder;
            if (coding.mmr) {
                // Without an option the decoder uses its defaults, which have to fit the streams
                // made above with explicit settings.
                decoder.reset(new QVMMRDecoder(&in, width, page.height, nullptr, nullptr, nullptr));
            } else {
                decoder.reset(new QVMHDecoder(&in, width, page.height, nullptr, nullptr, nullptr));
            }
            // 0xA5 mixes set and clear bits, so a decoder that only sets black pixels or only
            // clears white ones leaves traces. Whole bytes are compared, padding bits included.
            Bytes back(page.rows.size(), 0xA5);
            for (std::uint32_t y = 0; y < page.height; ++y) {
                ASSERT_TRUE(decoder->decode(back.data() + y * page.row_bytes())) << "row " << y;
            }
            EXPECT_EQ(back, page.rows);
        }
    }
}

TEST(QVCCITTEncoders, RefusedByteIsUnrecoverable) {
    const BitPage page = qvccitt_testing::text_page(200, 40, 9);
    for (const auto& make : {mh(1, 1, 0), mmr(1, 0)}) {
        BytesOut out;
        out.limit = 20;
        auto encoder = make(out, page.width, page.height);
        std::uint32_t y = 0;
        // Bits are gathered into bytes before they reach the sink, so the row that fails is found
        // by trying and not fixed in advance.
        while (y < page.height && encoder->encode(page.row(y))) {
            ++y;
        }
        // This shows that the limit was reached, and it also keeps page.row(y) below from going
        // past the last row.
        ASSERT_LT(y, page.height);
        // An encoder keeps -4 as a final failure, whereas raise_error in a decoder turns the same
        // code into the recoverable 12.
        EXPECT_EQ(encoder->status.code, -4);
        EXPECT_FALSE(encoder->encode(page.row(y)));
        EXPECT_EQ(encoder->status.code, -3);
    }
    BytesOut out;
    // A constructor returns no result, so the refusal of height 0 can be seen only in the status.
    EXPECT_EQ(QVMHEncoder(&out, 8, 0, nullptr, nullptr, nullptr).status.code, -2);
}

}  // namespace
