// The input parser: the one-layer accept and refuse table, and layered AMF input fed whole
// and in every split into two and three blocks.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Exercises the parser through its public functions. A table runs one-layer descriptions through
// SetParam and follows the accepted ones through the begin, data and need-input results. For
// layered input, feed plays the caller: it cuts a generated stream into blocks, loops over SetData
// and GetImage, and collects records and bytes. The result of the uncut stream is the reference
// for the same stream cut elsewhere, and altered streams must give their error code. Each case or
// feed has a Parser of its own, so no state passes between them.
struct Parser {
    FMTLIBPdfAllocator allocator{};
    FMTLIBPdfParserState state{};
    Parser() {
        EXPECT_EQ(FmtLibPdfParserInit(7, &state, &allocator), 0);
        EXPECT_EQ(FmtLibPdfParserInitParam(7, &state), 0);
    }
    ~Parser() { FmtLibPdfParserEnd(7, &state, &allocator); }
};

// The defaults are valid in everything but the kind itself, so a refusal comes from the arguments
// or from the one field a case changes. The palette is marked absent, which an indexed image is
// allowed to have.
FMTLIBPdfParserPageParam one_layer(int32_t color, uint8_t channels, uint8_t bits, int32_t comp) {
    FMTLIBPdfParserPageParam in{};
    in.width = in.height = 100;
    in.color_space = color;
    in.channels = channels;
    in.bits = bits;
    in.compression = comp;
    in.x_resolution = in.y_resolution = 300;
    in.palette_absent = 1;
    return in;
}

TEST(FmtLibPdfParser, OneLayerAcceptsAndRefuses) {
    // Longer than the largest size used below, 48, so the parser is never given a size beyond the
    // buffer.
    const Bytes palette(64, 7);
    struct Case {
        const char* name;
        FMTLIBPdfParserPageParam in;
        int result;
        int32_t compression, color;
    };
    // Takes the description by value and returns the changed copy, so each case stays independent.
    auto with = [](FMTLIBPdfParserPageParam in, auto change) {
        change(in);
        return in;
    };
    // At 4 bits a palette needs 16 entries: 48 bytes fit RGB (48 / 3) and 16 bytes fit gray, while
    // 45 bytes make 15 RGB entries and 48 bytes only 12 CMYK ones.
    const auto indexed = [&](int32_t size, uint8_t cs) {
        return with(one_layer(3, 1, 4, 12), [&](auto& in) {
            in.palette_absent = 0;
            in.palette_size = size;
            in.palette = palette.data();
            in.palette_cs = cs;
        });
    };
    const Case cases[] = {
        {"bilevel MMR", one_layer(0, 1, 1, 4), 0, 110, 0x10001},
        {"bilevel MH", one_layer(0, 1, 1, 3), 0, 100, 0x10001},
        {"bilevel JBIG2", one_layer(0, 1, 1, 11), 0, 120, 0x10001},
        {"gray JPEG", one_layer(1, 1, 8, 7), 0, 300, 0x10001},
        {"colour JPEG", one_layer(2, 3, 8, 7), 0, 300, 0x30004},
        {"CMYK Flate", one_layer(2, 4, 1, 12), 0, 1000, 0x40001},
        {"indexed hex", one_layer(3, 1, 8, 0), 0, 1, 0x10010},
        {"bilevel with JPEG", one_layer(0, 1, 1, 7), -103, 0, 0},
        {"gray with MH", one_layer(1, 1, 8, 3), -103, 0, 0},
        {"gray of 4 bits", one_layer(1, 1, 4, 7), -103, 0, 0},
        {"width 0", with(one_layer(1, 1, 8, 7), [](auto& in) { in.width = 0; }), -103, 0, 0},
        {"width 65535", with(one_layer(1, 1, 8, 7), [](auto& in) { in.width = 65535; }), 0, 300,
         0x10001},
        {"width 65536", with(one_layer(1, 1, 8, 7), [](auto& in) { in.width = 65536; }), -103, 0,
         0},
        {"height 0", with(one_layer(1, 1, 8, 7), [](auto& in) { in.height = 0; }), -103, 0, 0},
        {"height 100000", with(one_layer(1, 1, 8, 7), [](auto& in) { in.height = 100000; }), 0, 300,
         0x10001},
        {"negative resolution", with(one_layer(1, 1, 8, 7), [](auto& in) { in.y_resolution = -1; }),
         -103, 0, 0},
        {"negative size", with(one_layer(1, 1, 8, 7), [](auto& in) { in.image_size = -1; }), -132,
         0, 0},
        {"4-bit RGB palette of 48 bytes", indexed(48, 2), 0, 1000, 0x10010},
        {"4-bit RGB palette of 45 bytes", indexed(45, 2), -103, 0, 0},
        {"4-bit gray palette of 16 bytes", indexed(16, 13), 0, 1000, 0x10010},
        {"4-bit CMYK palette of 48 bytes", indexed(48, 11), -103, 0, 0},
        {"palette base 5", indexed(48, 5), -103, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parser p;
        ASSERT_EQ(FmtLibPdfParserSetParam(7, &p.state, &c.in), c.result);
        // For refusals only the result code counts; the last two columns are not looked at.
        if (c.result != 0) continue;
        FMTLIBPdfParserImage image{};
        const uint8_t* data = nullptr;
        int32_t size = 0;
        EXPECT_EQ(FmtLibPdfParserGetImage(7, &p.state, &image, &data, &size), 1) << "no data yet";
        const Bytes block(1000, 0x55);
        ASSERT_EQ(FmtLibPdfParserSetData(7, &p.state, block.data(), 1000, nullptr, nullptr), 0);
        // The first call with data only announces the image and takes no bytes, so the whole block
        // is still there for the next call.
        ASSERT_EQ(FmtLibPdfParserGetImage(7, &p.state, &image, &data, &size), 2);
        EXPECT_EQ(image.compression, c.compression);
        EXPECT_EQ(image.color, c.color);
        EXPECT_EQ(image.width, c.in.width);
        EXPECT_EQ(image.place[2], c.in.width);
        EXPECT_EQ(image.place[3], c.in.height);
        // Also covers images that are not indexed: their state never gets a palette, and the
        // record must still say absent.
        EXPECT_EQ(image.palette_absent, c.in.palette_absent);
        ASSERT_EQ(FmtLibPdfParserGetImage(7, &p.state, &image, &data, &size), 3);
        // The same pointer comes back, which shows that the block is passed through and not
        // copied.
        EXPECT_EQ(data, block.data());
        EXPECT_EQ(size, 1000);
        EXPECT_EQ(FmtLibPdfParserGetImage(7, &p.state, &image, &data, &size), 1);
        int32_t media[2], res[2];
        EXPECT_EQ(FmtLibPdfParserGetPageParam(7, &p.state, media, res), 0);
        EXPECT_EQ(media[1], c.in.height);
        EXPECT_EQ(res[0], 300);
    }
}

TEST(FmtLibPdfParser, BlockSizesAndStatus) {
    Parser p;
    // One byte more than the largest block, so both sides of the limit can be tried with one
    // buffer.
    const Bytes block(196609, 1);
    EXPECT_EQ(FmtLibPdfParserSetData(7, &p.state, block.data(), 10, nullptr, nullptr), -102)
        << "idle";
    const FMTLIBPdfParserPageParam in = one_layer(1, 1, 8, 7);
    ASSERT_EQ(FmtLibPdfParserSetParam(7, &p.state, &in), 0);
    EXPECT_EQ(FmtLibPdfParserSetParam(7, &p.state, &in), -102) << "not idle";
    uint32_t size = 0;
    EXPECT_EQ(FmtLibPdfParserGetInbufSize(7, &p.state, &size), 0);
    EXPECT_EQ(size, 196608u);
    EXPECT_EQ(FmtLibPdfParserSetData(7, &p.state, block.data(), 0, nullptr, nullptr), -103);
    EXPECT_EQ(FmtLibPdfParserSetData(7, &p.state, block.data(), 196609, nullptr, nullptr), -103);
    EXPECT_EQ(FmtLibPdfParserSetData(7, &p.state, block.data(), 196608, nullptr, nullptr), 0);
    FMTLIBPdfParserPageParam other = in;
    other.input_kind = 2;
    // Needed to reach the input kind check: without it the state is not idle and the result would
    // be -102.
    EXPECT_EQ(FmtLibPdfParserInitParam(7, &p.state), 0);
    EXPECT_EQ(FmtLibPdfParserSetParam(7, &p.state, &other), -103);
}

// What the parser gives for a layered stream: each image's record and data, and whether the
// trailer was read.
struct Layered {
    std::vector<FMTLIBPdfParserImage> records;
    std::vector<Bytes> data;
    int ends = 0;
    int error = 0;
    bool complete = false;
};

Layered feed(const Bytes& stream, const std::vector<std::size_t>& cuts) {
    Layered out;
    Parser p;
    FMTLIBPdfParserPageParam in{};
    in.input_kind = 1;
    EXPECT_EQ(FmtLibPdfParserSetParam(7, &p.state, &in), 0);
    std::size_t from = 0;
    // Runs once more than there are cuts, the last block going up to the end of the stream. Cuts
    // must rise and lie strictly inside the stream, because an empty block is refused.
    for (std::size_t i = 0; i <= cuts.size() && out.error == 0; ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
        // Each block in a buffer of its own, so that reading past it is caught.
        const Bytes block(stream.begin() + static_cast<long>(from),
                          stream.begin() + static_cast<long>(to));
        from = to;
        // A bad header already shows up here when the first block holds all of it, and the loop
        // below then stops at once.
        out.error = FmtLibPdfParserSetData(7, &p.state, block.data(),
                                           static_cast<int32_t>(block.size()), nullptr, nullptr);
        for (;;) {
            // Status 6 is kTrailerRead. GetImage returns 1 for the trailer as it does for a
            // used-up block, and another call would be a status error.
            if (out.error != 0 || p.state.status == 6) break;
            FMTLIBPdfParserImage image{};
            const uint8_t* data = nullptr;
            int32_t size = 0;
            const int r = FmtLibPdfParserGetImage(7, &p.state, &image, &data, &size);
            if (r < 0) out.error = r;
            if (r == 1 || r < 0) break;
            if (r == 2) {
                // A result of 2 opens a new entry, and the data results that follow append to the
                // last one.
                out.records.push_back(image);
                out.data.emplace_back();
            }
            if (r == 3 || r == 4) out.data.back().insert(out.data.back().end(), data, data + size);
            if (r == 4) ++out.ends;
        }
    }
    out.complete = p.state.status == 6;
    return out;
}

// Writes the stream with a Python script and reads it back. The script is found from
// MFP_SOURCE_DIR, or from the current directory when that is unset. The arguments alter single
// values for the refusal cases.
Bytes amf_stream(const TempDir& dir, const std::string& args = "") {
    const char* root = std::getenv("MFP_SOURCE_DIR");
    fmtlib_testing::run_command(
        std::string("/usr/bin/python3 ") + (root != nullptr ? root : ".") +
        "/kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_amf_stream.py " +
        dir.file("page.amf") + " " + args);
    return fmtlib_testing::read_file(dir.file("page.amf"));
}

void expect_same(const Layered& a, const Layered& b) {
    ASSERT_EQ(a.error, b.error);
    ASSERT_EQ(a.complete, b.complete);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a.records[i], &b.records[i], sizeof a.records[i]), 0) << i;
    }
    ASSERT_EQ(a.data, b.data);
    ASSERT_EQ(a.ends, b.ends);
}

TEST(FmtLibPdfParser, LayeredStreamGivesTheSameInEverySplit) {
    TempDir dir;
    const Bytes stream = amf_stream(dir);
    // The header, three parameter blocks, 5 bytes padded to 8, 8 bytes with no padding, an empty
    // object and the trailer: 340 bytes in all.
    ASSERT_EQ(stream.size(), 32u + 3 * 92 + 8 + 8 + 0 + 16);
    const Layered whole = feed(stream, {});
    ASSERT_EQ(whole.error, 0);
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ(whole.records.size(), 3u);
    EXPECT_EQ(whole.data[0], (Bytes{0xFF, 0xD8, 1, 2, 3}));
    EXPECT_EQ(whole.data[1], (Bytes{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_TRUE(whole.data[2].empty());
    // The empty third object is closed with a result of 4 as well, so the count matches the
    // records.
    EXPECT_EQ(whole.ends, 3);
    const FMTLIBPdfParserImage& second = whole.records[1];
    EXPECT_EQ(second.compression, 110);
    EXPECT_EQ(second.bits, 1);
    EXPECT_EQ(second.color, 0x10001);
    EXPECT_EQ(second.line_length, 8);
    EXPECT_EQ(second.place[0], 10);
    EXPECT_EQ(second.place[3], 48);
    EXPECT_EQ(second.separation[2], 3);
    EXPECT_EQ(whole.records[0].bits, 8);
    // Tries 339 single cuts and 57291 pairs, so cuts fall inside the header, parameter blocks,
    // coded bytes, padding and trailer, and some records are spread over three blocks.
    for (std::size_t a = 1; a < stream.size(); ++a) {
        SCOPED_TRACE(a);
        expect_same(feed(stream, {a}), whole);
        for (std::size_t b = a + 1; b < stream.size(); ++b) {
            const Layered three = feed(stream, {a, b});
            // A failed ASSERT inside expect_same only leaves that function; this wrapper ends the
            // test at the first bad pair.
            ASSERT_NO_FATAL_FAILURE(expect_same(three, whole)) << b;
        }
    }
}

TEST(FmtLibPdfParser, LayeredStreamRefusals) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* args;
        int error;
    };
    // 0x10001 is one above the highest version accepted, 5 is neither an object type nor the
    // trailer's mark, and a trailer after 3 objects has to say 4, not 3.
    const Case cases[] = {{"version 0x10001", "0x10001", -107},
                          {"object type 5", "0x10000 5", -108},
                          {"trailer counting the objects only", "0x10000 1 3", -109}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(amf_stream(dir, c.args), {}).error, c.error);
    }
}

}  // namespace
