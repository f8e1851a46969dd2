// MH, MR and MMR decoding of hand-made streams: clean lines, damaged lines and their recovery,
// the end-of-page codes, the messages, and streams made to overrun the run buffers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BytesIn;
using qvccitt_testing::CodeStream;

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

enum class Coding { mh, mr, mmr };

// Values follow the order end_marker, eol_codes, byte_aligned, so {1, 0, 1} is a page with end
// marker and aligned lines but no EOL codes. Of the three codings, MH alone is given eol_codes.
struct Options {
    std::uint8_t end_marker = 1;
    std::uint8_t eol_codes = 1;
    std::uint8_t byte_aligned = 0;
};

// Runs are black pixels as first and last position, both inclusive; code is what status.code must
// be after the line.
struct Line {
    Runs runs;
    std::int32_t code;
    std::string message = {};  // expected when not empty
};

// The number of entries in lines is also the page height given to the decoder, so a case that
// tests the end of a page lists the lines expected after it too.
struct Case {
    const char* name;
    Coding coding;
    std::uint32_t width;
    std::vector<std::uint8_t> bytes;
    std::vector<Line> lines;
    Options options = {};
};

// The option is a local that ends with this call, so a decoder must take what it needs from it
// while being constructed. The stream is used for as long as the decoder reads and must outlive
// it.
std::unique_ptr<QVCCITTDecoder> make_decoder(const Case& c, BytesIn& in) {
    const auto height = static_cast<std::uint32_t>(c.lines.size());
    const Options& o = c.options;
    switch (c.coding) {
        case Coding::mh: {
            const QVMHOption option(o.end_marker, 0, o.eol_codes, o.byte_aligned);
            return std::make_unique<QVMHDecoder>(&in, c.width, height, &option, nullptr, nullptr);
        }
        case Coding::mr: {
            const QVMROption option(o.end_marker, 0, o.byte_aligned, 2);
            return std::make_unique<QVMRDecoder>(&in, c.width, height, &option, nullptr, nullptr);
        }
        case Coding::mmr:
            break;
    }
    const QVMMROption option(o.end_marker, 0, o.byte_aligned);
    return std::make_unique<QVMMRDecoder>(&in, c.width, height, &option, nullptr, nullptr);
}

// Reads pairs up to the end pair. The test on i + 1 keeps the second value of a pair inside the
// line when the count is odd or the end pair is absent.
Runs runs_of(const QVRLELine& line) {
    Runs runs;
    for (std::uint32_t i = 0; i + 1 < line.count && line.values[i] != qvrle_eol; i += 2) {
        runs.emplace_back(line.values[i], line.values[i + 1]);
    }
    return runs;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back(
        {"mh damaged line resynchronises at the next EOL",
         Coding::mh,
         1728,
         CodeStream()
             .eol()
             .white(1728)
             .eol()
             .white(1000)
             .black(10)
             .white(1000)  // passes the line end
             .eol()
             .white(5)
             .black(10)
             .white(1713)
             .bytes(),
         {{{}, 1},
          {{{1000, 1009}}, 12, "bad code recoverable by EOL around 1011th pixel in 2th line."},
          {{{5, 14}}, 1}}});
    all.push_back(
        {"mh RTC ends the page",
         Coding::mh,
         16,
         CodeStream().eol().white(2).black(3).white(11).eol().eol().eol().eol().eol().eol().bytes(),
         {{{{2, 4}}, 1},
          {{}, 11, "unexpected RTC or EOB around 1th pixel in 2th line."},
          {{}, 11}}});
    // Lines of 12 pixels with no EOL between them, so align() is what places the next line. The
    // last line starts with white 0 because a coded line begins with a white run, even when its
    // first pixel is black.
    all.push_back({"mh without EOLs, lines on byte boundaries",
                   Coding::mh,
                   12,
                   CodeStream()
                       .white(12)
                       .align()
                       .white(2)
                       .black(3)
                       .white(7)
                       .align()
                       .white(0)
                       .black(12)
                       .bytes(),
                   {{{}, 1}, {{{2, 4}}, 1}, {{{0, 11}}, 1}},
                   {1, 0, 1}});
    // The two white parts, 3 + 5, fill the line. A run of length 0 has no inclusive last pixel, so
    // storing it would leave a pair whose end lies before its start.
    all.push_back({"mh black run 0 adds no run",
                   Coding::mh,
                   8,
                   CodeStream().eol().white(3).black(0).white(5).bytes(),
                   {{{}, 1}}});
    // The options ask for EOL codes and the stream has none, yet the expected code is 1 and the
    // run 2 to 7 is complete.
    all.push_back({"mh missing EOL is reported, the line still decoded",
                   Coding::mh,
                   8,
                   CodeStream().white(2).black(6).bytes(),
                   {{{{2, 7}}, 1}}});
    // 11011 is the white make-up code for 64 pixels. 27 of them already reach 1728, so the sum
    // passes the width long before the terminating code. The line must end as damaged with no
    // runs, and the next EOL must start a good line of 7 + 1 + 1720 pixels.
    all.push_back({"mh 2,000 make-up codes in a row",
                   Coding::mh,
                   1728,
                   [] {
                       CodeStream s;
                       s.eol();
                       for (int i = 0; i < 2000; ++i) {
                           s.bits("11011");
                       }
                       return s.white(0).eol().white(7).black(1).white(1720).bytes();
                   }(),
                   {{{}, 12}, {{{7, 7}}, 1}}});
    all.push_back({"mr one- and two-dimensional lines",
                   Coding::mr,
                   8,
                   CodeStream()
                       .eol()
                       .bits("0")
                       .mode(4)
                       .white(3)
                       .black(2)
                       .mode(0)  // empty reference
                       .eol()
                       .bits("1")
                       .white(1)
                       .black(2)
                       .white(5)
                       .eol()
                       .bits("0")
                       .mode(0)
                       .mode(0)
                       .mode(0)  // the line above again
                       .bytes(),
                   {{{{3, 4}}, 1}, {{{1, 2}}, 1}, {{{1, 2}}, 1}}});
    // With a white reference b1 is 8, so VR1 asks for pixel 9 of 8. The next EOL announces a
    // two-dimensional line, which would need the damaged line as reference, so recovery goes on to
    // the one-dimensional line. Four further coded lines are not needed: the skipped one yields no
    // output, and the third expected line is the last coded.
    all.push_back({"mr damaged two-dimensional line resynchronises at a one-dimensional EOL",
                   Coding::mr,
                   8,
                   CodeStream()
                       .eol()
                       .bits("1")
                       .white(8)
                       .eol()
                       .bits("0")
                       .mode(1)
                       .mode(1)  // VR1 past the line end
                       .eol()
                       .bits("0")
                       .mode(0)  // skipped: two-dimensional
                       .eol()
                       .bits("1")
                       .white(4)
                       .black(4)
                       .bytes(),
                   {{{}, 1}, {{}, 12}, {{{4, 7}}, 1}}});
    // Four fill bits and the 12 bits of the EOL make two full bytes, so no padding follows and
    // even the tag bit is absent. The message keeps the text for the end of data while the code
    // has become 12.
    all.push_back({"mr data ending right after an EOL",
                   Coding::mr,
                   8,
                   CodeStream().bits("0000").eol().bytes(),
                   {{{},
                     12,
                     "unexpected EOL or unexpected End of Data(Data Stream Error) around 1th pixel "
                     "in 1th line."}}});
    all.push_back(
        {"mmr white first line is one V0, a line like the reference V0 codes only",
         Coding::mmr,
         32,
         CodeStream().mode(0).mode(4).white(10).black(10).mode(0).mode(0).mode(0).mode(0).bytes(),
         {{{}, 1}, {{{10, 19}}, 1}, {{{10, 19}}, 1}}});
    all.push_back({"mmr pass mode over a reference run",
                   Coding::mmr,
                   32,
                   CodeStream()
                       .mode(4)
                       .white(10)
                       .black(10)
                       .mode(0)
                       .mode(4)
                       .white(5)
                       .black(0)  // second run 0: a0 = 5, no run
                       .mode(5)   // b1 = 10, b2 = 20
                       .mode(4)
                       .white(2)
                       .black(3)
                       .mode(0)
                       .bytes(),
                   {{{{10, 19}}, 1}, {{{22, 24}}, 1}}});
    all.push_back({"mmr horizontal white run filling the line ignores its black run",
                   Coding::mmr,
                   8,
                   CodeStream().mode(4).white(8).black(5).mode(0).bytes(),
                   {{{}, 1}, {{}, 1}}});
    // The reference is black from pixel 0, so b1 is 0 and VL1 would put a1 at -1. The position is
    // still 0, which the message prints as pixel 1.
    all.push_back({"mmr VL1 before pixel 0 is a bad code",
                   Coding::mmr,
                   8,
                   CodeStream().mode(4).white(0).black(3).mode(0).mode(-1).bytes(),
                   {{{{0, 2}}, 1}, {{}, 12, "bad code around 1th pixel in 2th line."}}});
    // The runs end at 2 + 3 = 5 and 5 + 2 + 13 = 20, hence pixel 21 in the message. Both runs are
    // kept although 12 pixels of the line are never coded.
    all.push_back(
        {"mmr page ending inside a line keeps its runs",
         Coding::mmr,
         32,
         CodeStream().mode(4).white(2).black(3).mode(4).white(2).black(13).bytes(),
         {{{{2, 4}, {7, 19}},
           12,
           "unexpected EOL or unexpected End of Data(Data Stream Error) around 21th pixel "
           "in 1th line."}}});
    // V0 is the single bit 1, so one byte holds eight white lines. The ninth line finds no data
    // and fails with 12.
    all.push_back(
        {"mmr page ending early",
         Coding::mmr,
         8,
         CodeStream().bits("11111111").bytes(),
         {{{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 12}}});
    all.push_back({"mmr EOFB where a line is expected",
                   Coding::mmr,
                   8,
                   CodeStream().eol().eol().bytes(),
                   {{{}, 11, "unexpected RTC or EOB around 1th pixel in 1th line."}, {{}, 11}}});
    // The code ends as 10, but the text is not the one message_head() gives for 10: the head was
    // chosen while the code was still negative, before raise_error() changed its sign.
    all.push_back({"mmr EOFB without end_marker is an unexpected EOL",
                   Coding::mmr,
                   8,
                   CodeStream().eol().eol().bytes(),
                   {{{}, 10, "bad code around 1th pixel in 1th line."}},
                   {0, 0, 0}});
    // Streams whose runs touch: without joining them the decoders wrote up to width runs into
    // buffers sized for width / 2.
    all.push_back({"mh white 0 and black 1 pairs",
                   Coding::mh,
                   10,
                   [] {
                       CodeStream s;
                       s.eol();
                       // Each pixel is a black run of its own with no white between, ten in a line
                       // that has room for five separate runs. Joined, they are the one run 0 to
                       // 9.
                       for (int i = 0; i < 10; ++i) {
                           s.white(0).black(1);
                       }
                       return s.bytes();
                   }(),
                   {{{{0, 9}}, 1}}});
    all.push_back({"mmr horizontal white 0 and black 1 pairs",
                   Coding::mmr,
                   10,
                   [] {
                       CodeStream s;
                       // The ten pairs fill the 10 pixels exactly, so the line ends without a
                       // vertical code.
                       for (int i = 0; i < 10; ++i) {
                           s.mode(4).white(0).black(1);
                       }
                       return s.bytes();
                   }(),
                   {{{{0, 9}}, 1}}});
    all.push_back({"mmr vertical codes with a1 = a0",
                   Coding::mmr,
                   10,
                   [] {
                       CodeStream s;
                       // Reference: every other pixel black.
                       s.mode(4).white(0).black(1);
                       // Black pixels at 0, 2, 4, 6 and 8 leave a0 at 9, and the V0 below ends the
                       // line with one white pixel.
                       for (int i = 0; i < 4; ++i) {
                           s.mode(4).white(1).black(1);
                       }
                       s.mode(0);
                       // Then each pixel a run of its own, each starting at a0.
                       s.mode(0).mode(0).mode(-1).mode(-1);
                       // The first pass starts at a0 = 2. VL2 from 4 gives 2, an empty white run,
                       // and V0 ends the black one at 3; VL1 from 4 gives 3 and VL1 from 5 ends
                       // the next at 4. Three passes go from 2 to 8.
                       for (int k = 1; k < 4; ++k) {
                           s.mode(-2).mode(0).mode(-1).mode(-1);
                       }
                       // Past 8 the reference has no further change to black, so b1 is the width:
                       // VL2 gives 10 - 2 = 8. The codes after it end black runs at 9 and 10.
                       s.mode(-2).mode(0).mode(-1).mode(0);
                       return s.bytes();
                   }(),
                   {{{{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}}, 1}, {{{0, 9}}, 1}}});
    return all;
}

// A declared width past the cap is refused before run buffers of gigabytes are asked for, in
// a child that may grow by 1 GiB only; the widest accepted line still decodes.
TEST(QVCCITTDecoders, WidthsPastTheCapAreRefusedInSmallMemory) {
    const struct {
        std::uint32_t width;
        // The two oversized widths must end with -2, which the constructor sets before it asks for
        // memory; the cap itself is accepted with code 1.
        std::int32_t code;
    } widths[] = {{std::uint32_t{1} << 31, -2}, {0xFFFFFFFF, -2}, {qvccitt_max_decoded_width, 1}};
    for (const Coding coding : {Coding::mh, Coding::mr, Coding::mmr}) {
        for (const auto& w : widths) {
            SCOPED_TRACE(w.width);
            // One entry in lines makes the height 1. Its code 0 plays no part, as the check below
            // compares the constructor's status with w.code.
            const Case c{"wide", coding, w.width, {0, 0, 0, 0}, {{{}, 0}}};
            const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
                BytesIn in(c.bytes);
                return make_decoder(c, in)->status.code == w.code;
            });
            EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed);
        }
    }
}

TEST(QVCCITTDecoders, EdgeCasesLineByLine) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        BytesIn in(c.bytes);
        auto decoder = make_decoder(c, in);
        ASSERT_EQ(decoder->status.code, 1);
        // Exactly the decoder's run buffer size: a run past it is a write outside the buffer.
        std::vector<std::uint32_t> values(decoder->run_buffer_bytes / 4);
        QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
        // One decoder reads the lines in order, because a two-dimensional line depends on the
        // reference kept from the line before.
        for (std::size_t y = 0; y < c.lines.size(); ++y) {
            SCOPED_TRACE(y + 1);
            // Damaged lines return true as well: their codes are positive by the time
            // raise_error() returns, and there is no listener to refuse them.
            EXPECT_TRUE(decoder->decode(line));
            EXPECT_EQ(decoder->status.code, c.lines[y].code);
            EXPECT_EQ(runs_of(line), c.lines[y].runs);
            // The end pair must close damaged and empty lines too, as fits_reference() looks for
            // it at count - 2.
            ASSERT_EQ(line.values[line.count - 2], qvrle_eol);
            if (!c.lines[y].message.empty()) {
                EXPECT_STREQ(decoder->status.message(), c.lines[y].message.c_str());
            }
        }
    }
}

TEST(QVCCITTDecoders, RowsEqualTheRunLines) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        BytesIn in(c.bytes);
        auto decoder = make_decoder(c, in);
        const std::size_t row_bytes = (c.width + 7) / 8;
        for (const Line& expected : c.lines) {
            // The fill pattern differs from white, so bytes the decoder fails to write show up in
            // the comparison.
            std::vector<std::uint8_t> row(row_bytes, 0xAA);
            ASSERT_TRUE(decoder->decode(row.data()));
            std::vector<std::uint8_t> want(row_bytes, 0);
            for (const auto& [first, last] : expected.runs) {
                for (std::uint32_t x = first; x <= last; ++x) {
                    // The leftmost pixel is the highest bit: pixel 10 is bit 0x20 of byte 1.
                    want[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
            EXPECT_EQ(row, want);
        }
    }
}

struct RefusesEveryError : QVCCITTBase::ErrorListener {
    // raise_error() returns false on a refusal even when the code is recoverable, which makes
    // decode() fail.
    bool notify(const QVCCITTBase::Status& /*status*/) override { return false; }
};

// A line the listener refuses leaves the caller's row as it was, though its first run was read.
TEST(QVCCITTDecoders, RefusedLineLeavesTheRowAsItWas) {
    const struct {
        Coding coding;
        std::vector<std::uint8_t> bytes;
    } lines[] = {
        {Coding::mh, CodeStream().eol().white(2).black(3).white(100).bytes()},  // past the end
        {Coding::mmr, CodeStream().mode(4).white(2).black(3).mode(3).bytes()},  // a1 past it
    };
    // Both streams first read the black run 2 to 4 in a line of 8. The MH line then adds 100 white
    // pixels to position 5, and the MMR line asks for 8 + 3 = 11.
    for (const auto& line : lines) {
        BytesIn in(line.bytes);
        RefusesEveryError listener;
        std::unique_ptr<QVCCITTDecoder> decoder;
        if (line.coding == Coding::mh) {
            decoder.reset(new QVMHDecoder(&in, 8, 1, nullptr, nullptr, &listener));
        } else {
            decoder.reset(new QVMMRDecoder(&in, 8, 1, nullptr, nullptr, &listener));
        }
        unsigned char row = 0x5A;
        EXPECT_FALSE(decoder->decode(&row));
        // Expanding the run that was read would have given 0x38, so the old value shows that
        // decode_row() stopped before writing pixels.
        EXPECT_EQ(row, 0x5A);
    }
}

TEST(QVCCITTDecoders, LineTooSmallForItsRunsFailsAsABadCode) {
    BytesIn in(CodeStream().eol().white(1).black(1).white(1).black(1).white(6).bytes());
    QVMHDecoder decoder(&in, 10, 1, nullptr, nullptr, nullptr);
    // The stream codes black pixels at 1 and 3. The first takes two values and the end pair the
    // other two, so the second run has no room and the line must end with 12 instead of writing
    // past the buffer.
    std::uint32_t values[4] = {};  // one run and the end pair
    QVRLELine line(values, 4);
    EXPECT_TRUE(decoder.decode(line));
    EXPECT_EQ(decoder.status.code, 12);
    EXPECT_EQ(runs_of(line), (Runs{{1, 1}}));
    EXPECT_EQ(line.count, 4u);
}

TEST(QVCCITTDecoders, ResetErrorResumesTheLineFromNewData) {
    // The first strip ends inside line 2; the caller resets and feeds line 2 again.
    struct Strips : QVCCITTDecoder::DataInStream {
        std::vector<std::uint8_t> bytes;
        std::size_t at = 0;
        // Running out of bytes is not final here: the test can replace bytes and set at back to 0,
        // and reading then goes on.
        bool get(unsigned char& byte) override {
            if (at >= bytes.size()) {
                return false;
            }
            byte = bytes[at++];
            return true;
        }
    } in;
    in.bytes = CodeStream().mode(4).white(2).black(3).mode(0).bytes();
    QVMMRDecoder decoder(&in, 8, 2, nullptr, nullptr, nullptr);
    // Width 8 allows at most 4 separate black runs, so 4 * 2 values and the end pair make 10.
    std::uint32_t values[10] = {};
    QVRLELine line(values, 10);
    ASSERT_TRUE(decoder.decode(line));
    ASSERT_TRUE(decoder.decode(line));
    EXPECT_EQ(decoder.status.code, 10);  // the padding bits: seven zero bits
    // The reset takes line_count from 2 back to 1. Without that the page of height 2 would be full
    // and the next call refused with -3.
    decoder.reset_error();
    EXPECT_EQ(decoder.status.code, 1);
    EXPECT_EQ(decoder.line_count, 1u);
    in.bytes = CodeStream().mode(4).white(1).black(1).mode(0).bytes();
    // The old offset would skip the start of the new strip, so it has to be rewound along with the
    // change of bytes.
    in.at = 0;
    ASSERT_TRUE(decoder.decode(line));
    EXPECT_EQ(decoder.status.code, 1);
    EXPECT_EQ(runs_of(line), (Runs{{1, 1}}));  // against the white reference of a new strip
}

}  // namespace
