// LZW decoding: strips written by tiffcp against libtiff's own decoding (with and without the
// predictor), GIF data written by Pillow, code width changes, and corrupt or short input.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/lzw/public/kel_decodelzwengine.h"
#include "kel/src/core/lzw/testing/kel_lzwtesting.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;

// Sizes and the first byte where two decodings part, or "same".
std::string difference(const Bytes& got, const Bytes& want) {
    if (got == want) {
        return "same";
    }
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) {
        ++i;
    }
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at " + std::to_string(i);
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

struct Page {
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    std::size_t row_bytes() const { return (std::size_t{width} * channels * bits + 7) / 8; }
};

// Runs of values with noise between them, so that the table fills and is cleared.
Bytes page_samples(const Page& page, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(page.row_bytes() * page.height);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t run = 1 + rng() % 40;
        const auto value = static_cast<std::uint8_t>(rng());
        for (std::size_t k = 0; k < run && i < bytes.size(); ++k, ++i) {
            bytes[i] = static_cast<std::uint8_t>(value + (rng() % 4 == 0 ? rng() % 3 : 0));
        }
    }
    // The memory sink clears the padding bits of 1-bit rows.
    const unsigned tail = (page.width * page.channels * page.bits) % 8;
    for (std::size_t y = 0; tail != 0 && y < page.height; ++y) {
        bytes[(y + 1) * page.row_bytes() - 1] &= static_cast<std::uint8_t>(0xFF00 >> tail);
    }
    return bytes;
}

// The page through tiffcp: the coded strips one after another, their byte counts and
// libtiff's decoding of them.
struct Strips {
    Bytes coded;
    std::vector<unsigned int> counts;
    Bytes rows;
    std::uint32_t rows_per_strip = 0;
};

Strips tiffcp_lzw(const Page& page, const Bytes& samples, const char* codec, std::uint32_t rows) {
    const std::string plain = codec_test::scratch("plain.tif");
    const std::string coded = codec_test::scratch("lzw.tif");
    {
        TiffFile tiff(TIFFOpen(plain.c_str(), "w"));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, page.channels);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC,
                     page.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, page.height);
        TIFFWriteEncodedStrip(tiff.get(), 0, const_cast<std::uint8_t*>(samples.data()),
                              static_cast<tmsize_t>(samples.size()));
    }
    const std::string command = std::string("tiffcp -c ") + codec + " -r " + std::to_string(rows) +
                                " " + plain + " " + coded;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Strips strips;
    TiffFile tiff(TIFFOpen(coded.c_str(), "r"));
    TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &strips.rows_per_strip);
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff.get()); ++s) {
        Bytes raw(TIFFRawStripSize(tiff.get(), s));
        TIFFReadRawStrip(tiff.get(), s, raw.data(), static_cast<tmsize_t>(raw.size()));
        strips.coded.insert(strips.coded.end(), raw.begin(), raw.end());
        strips.counts.push_back(static_cast<unsigned int>(raw.size()));
        Bytes rows(TIFFVStripSize(
            tiff.get(), std::min(strips.rows_per_strip, page.height - s * strips.rows_per_strip)));
        EXPECT_EQ(
            TIFFReadEncodedStrip(tiff.get(), s, rows.data(), static_cast<tmsize_t>(rows.size())),
            static_cast<tmsize_t>(rows.size()));
        strips.rows.insert(strips.rows.end(), rows.begin(), rows.end());
    }
    std::remove(plain.c_str());
    std::remove(coded.c_str());
    return strips;
}

struct Layout {
    std::uint64_t data_size = 8;
    bool tiff = true;
    KEL_Endian::EndianType endian = KEL_Endian::big;
    bool predictor = false;
    std::uint32_t rows_per_strip = 0;
    std::vector<unsigned int> counts;
};

codec_test::Result decode(const Page& page, const Bytes& coded, const Layout& setup) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, page.width, page.height, page.bits, page.channels,
                         KEL_EncodeType::raw());
    KEL_Vector<unsigned int> counts(job);
    for (unsigned int count : setup.counts) {
        counts.push_back(count);
    }
    const KEL_DecodeLZWOption option(job, setup.data_size, setup.tiff, setup.endian,
                                     setup.predictor, setup.rows_per_strip, &counts);
    EXPECT_TRUE(option.is_valid());
    return codec_test::collect(
        job, lzw_testing::decode_lzw(job, coded.data(), coded.size(), header, option));
}

TEST(DecodeLZW, TiffcpStripsDecodeAsLibtiffDecodesThem) {
    const struct Case {
        const char* name;
        Page page;
        const char* codec;
    } cases[] = {
        {"gray8", {301, 90, 8, 1}, "lzw"},   {"gray8 predictor", {301, 90, 8, 1}, "lzw:2"},
        {"rgb8", {157, 80, 8, 3}, "lzw"},    {"rgb8 predictor", {157, 80, 8, 3}, "lzw:2"},
        {"bilevel", {613, 70, 1, 1}, "lzw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes samples = page_samples(c.page, 5);
        const Strips strips = tiffcp_lzw(c.page, samples, c.codec, 16);
        ASSERT_GT(strips.counts.size(), 2u);
        Layout setup;
        setup.predictor = std::string(c.codec) == "lzw:2";
        setup.rows_per_strip = strips.rows_per_strip;
        setup.counts = strips.counts;
        const auto result = decode(c.page, strips.coded, setup);
        EXPECT_EQ(result.status, 0u) << result.message;
        EXPECT_EQ(difference(result.bytes, strips.rows), "same");
        EXPECT_EQ(difference(result.bytes, samples), "same");
    }
}

// Steps of flat samples with a disturbed one now and then (one in `noise`).
Bytes flat_samples(const Page& page, std::uint32_t noise) {
    std::mt19937 rng(11);
    Bytes samples(page.row_bytes() * page.height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t x = i % page.row_bytes();
        samples[i] = static_cast<std::uint8_t>(x / 700 * 40 + (rng() % noise == 0 ? 1 : 0));
    }
    return samples;
}

// Varied bytes, 100 KB of one value, the same varied bytes again: their strings are in the table
// from long before.
Bytes returning_samples(const Page& page) {
    std::mt19937 rng(12);
    Bytes varied(3000);
    for (auto& b : varied) b = static_cast<std::uint8_t>(rng() % 4 * 60);
    Bytes samples = varied;
    samples.resize(samples.size() + 100000, 200);
    samples.insert(samples.end(), varied.begin(), varied.end());
    samples.resize(page.row_bytes() * page.height, 7);
    return samples;
}

// Flat areas make strings of hundreds of bytes and a table that fills slowly: far more comes out
// between two clear codes than the decoder keeps of its output, so older strings are walked
// through their prefixes while newer ones are copied. Rows wider than what is handed out at once.
TEST(DecodeLZW, LongStringsAndWideRowsDecodeAsLibtiffDecodesThem) {
    const struct Case {
        const char* name;
        Page page;
        const char* codec;
        Bytes samples;
    } cases[] = {
        {"flat rgb, 18000-byte rows",
         {6000, 30, 8, 3},
         "lzw",
         flat_samples({6000, 30, 8, 3}, 5000)},
        {"flat gray", {1500, 400, 8, 1}, "lzw", flat_samples({1500, 400, 8, 1}, 100000)},
        {"ramps with noise, predictor",
         {2100, 60, 8, 3},
         "lzw:2",
         flat_samples({2100, 60, 8, 3}, 50)},
        {"strings from before a flat area",
         {1000, 110, 8, 1},
         "lzw",
         returning_samples({1000, 110, 8, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Strips strips = tiffcp_lzw(c.page, c.samples, c.codec, c.page.height);
        Layout setup;
        setup.predictor = std::string(c.codec) == "lzw:2";
        setup.rows_per_strip = strips.rows_per_strip;
        setup.counts = strips.counts;
        const auto result = decode(c.page, strips.coded, setup);
        EXPECT_EQ(result.status, 0u) << result.message;
        EXPECT_EQ(difference(result.bytes, strips.rows), "same");
        EXPECT_EQ(difference(result.bytes, c.samples), "same");
    }
}

TEST(DecodeLZW, UnreadBytesAtTheEndOfAStripAreSkipped) {
    const Page page{120, 48, 8, 1};
    const Bytes samples = page_samples(page, 9);
    const Strips strips = tiffcp_lzw(page, samples, "lzw", 12);
    Bytes padded;
    std::vector<unsigned int> counts;
    std::size_t at = 0;
    for (unsigned int count : strips.counts) {
        padded.insert(padded.end(), strips.coded.begin() + at, strips.coded.begin() + at + count);
        padded.insert(padded.end(), {0xA5, 0x5A, 0xFF});
        counts.push_back(count + 3);
        at += count;
    }
    Layout setup;
    setup.rows_per_strip = 12;
    setup.counts = counts;
    const auto result = decode(page, padded, setup);
    EXPECT_EQ(result.status, 0u) << result.message;
    EXPECT_EQ(difference(result.bytes, samples), "same");
}

TEST(DecodeLZW, GifSubBlocksFromPillowDecodeToThePaletteIndices) {
    const std::string data_path = codec_test::scratch("gif.lzw");
    const std::string index_path = codec_test::scratch("gif.idx");
    const char* root = std::getenv("MFP_SOURCE_DIR");
    const std::string script =
        std::string(root == nullptr ? "." : root) + "/kel/src/core/lzw/source/lzw_gif.py";
    // Large enough that the table grows past 9, 10 and 11 bits and is cleared.
    const Page page{257, 120, 8, 1};
    const std::string size = codec_test::python(
        script,
        {std::to_string(page.width), std::to_string(page.height), "4", data_path, index_path});
    ASSERT_EQ(std::stoi(size), 8);
    Layout setup;
    setup.tiff = false;
    setup.endian = KEL_Endian::little;
    const auto result = decode(page, codec_test::read_file(data_path), setup);
    EXPECT_EQ(result.status, 0u) << result.message;
    EXPECT_EQ(difference(result.bytes, codec_test::read_file(index_path)), "same");
    std::remove(data_path.c_str());
    std::remove(index_path.c_str());
}

// Codes packed most (TIFF) or least (GIF and old TIFF) significant bit first, each with the
// width the decoder expects at that point.
class CodeWriter {
public:
    explicit CodeWriter(bool msb) : msb_(msb) {}
    void put(std::uint32_t code, int width) {
        for (int i = 0; i < width; ++i) {
            const int bit = msb_ ? (code >> (width - 1 - i)) & 1 : (code >> i) & 1;
            if (msb_) {
                current_ |= static_cast<std::uint8_t>(bit << (7 - count_));
            } else {
                current_ |= static_cast<std::uint8_t>(bit << count_);
            }
            if (++count_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                count_ = 0;
            }
        }
    }
    Bytes bytes() const {
        Bytes out = bytes_;
        if (count_ != 0) {
            out.push_back(current_);
        }
        return out;
    }

private:
    bool msb_;
    Bytes bytes_;
    std::uint8_t current_ = 0;
    int count_ = 0;
};

// Literal codes only: after the first, each literal adds an entry, so the width grows at the
// change point of the form. Gives the codes and the bytes they decode to.
Bytes literals(CodeWriter& writer, bool tiff, std::size_t n, Bytes& decoded) {
    writer.put(256, 9);
    std::uint32_t next_free = 258;
    int width = 9;
    for (std::size_t i = 0; i < n; ++i) {
        const auto value = static_cast<std::uint8_t>(i * 37);
        writer.put(value, width);
        decoded.push_back(value);
        if (i > 0) {
            ++next_free;
        }
        if (next_free >= (tiff ? (1u << width) - 1 : 1u << width) && width < 12) {
            ++width;
        }
    }
    writer.put(257, width);
    return writer.bytes();
}

TEST(DecodeLZW, TheCodeWidthGrowsAt511ForTiffAnd512ForGif) {
    for (bool tiff : {true, false}) {
        for (bool msb : {true, false}) {
            if (!tiff && msb) {
                continue;
            }
            SCOPED_TRACE(std::string(tiff ? "tiff" : "gif") + (msb ? " msb" : " lsb"));
            CodeWriter writer(msb);
            Bytes decoded;
            // 600 literals: the width passes 9 -> 10 bits at 511 or 512 codes.
            Bytes coded = literals(writer, tiff, 600, decoded);
            if (!tiff) {
                Bytes blocks;
                for (std::size_t at = 0; at < coded.size(); at += 255) {
                    const std::size_t n = std::min<std::size_t>(255, coded.size() - at);
                    blocks.push_back(static_cast<std::uint8_t>(n));
                    blocks.insert(blocks.end(), coded.begin() + at, coded.begin() + at + n);
                }
                blocks.push_back(0);
                coded = blocks;
            }
            Layout setup;
            setup.tiff = tiff;
            setup.endian = msb ? KEL_Endian::big : KEL_Endian::little;
            const auto result = decode({600, 1, 8, 1}, coded, setup);
            EXPECT_EQ(result.status, 0u) << result.message;
            EXPECT_EQ(result.bytes, decoded);
        }
    }
}

TEST(DecodeLZW, ACodeAfterAnEndCodeWalksThroughIt) {
    // The end code stands in the table as the previous code: 258 is then the end code's entry
    // (its low byte after the byte 0) followed by the first byte of the string before it.
    CodeWriter writer(true);
    for (std::uint32_t code : {256u, 65u, 257u, 258u}) {
        writer.put(code, 9);
    }
    // The end code ends the first row (the rest of it stays as the buffer held it); the second
    // row takes the string whole, or cut by the row's end.
    const struct {
        Page page;
        Bytes second_row;
    } cases[] = {{{3, 2, 8, 1}, {0x00, 0x01, 0x41}}, {{2, 2, 8, 1}, {0x00, 0x01}}};
    for (const auto& c : cases) {
        const auto result = decode(c.page, writer.bytes(), Layout());
        ASSERT_EQ(result.bytes.size(), 2 * c.page.row_bytes());
        EXPECT_EQ(result.bytes[0], 0x41);
        EXPECT_EQ(Bytes(result.bytes.begin() + c.page.row_bytes(), result.bytes.end()),
                  c.second_row);
    }
}

TEST(DecodeLZW, CorruptAndShortInputAndBadSettings) {
    // A clear code, a literal, then a code beyond the next free one.
    CodeWriter writer(true);
    writer.put(256, 9);
    writer.put(65, 9);
    writer.put(300, 9);
    writer.put(257, 9);
    const Bytes corrupt = writer.bytes();
    const Page line{4, 2, 8, 1};
    Layout plain;
    auto result = decode(line, corrupt, plain);
    EXPECT_EQ(result.status, KEL_ERROR_INVALID_DATA);
    EXPECT_EQ(result.message, "KEL_DecodeLZWEngine::execute()");

    Layout strips;
    strips.rows_per_strip = 2;
    strips.counts = {static_cast<unsigned int>(corrupt.size())};
    result = decode(line, corrupt, strips);
    EXPECT_EQ(result.status, KEL_WARNING_INVALID_DATA);
    EXPECT_EQ(result.bytes.size(), 8u);
    EXPECT_EQ(result.bytes[0], 65);

    // Data that ends after two rows of four: the rest is mid-gray under a warning.
    const Page page{4, 5, 8, 1};
    const Bytes samples = page_samples(page, 2);
    const Strips whole = tiffcp_lzw(page, samples, "lzw", 5);
    CodeWriter short_writer(true);
    Bytes decoded;
    Bytes cut = literals(short_writer, true, 8, decoded);
    cut.pop_back();
    cut.pop_back();
    result = decode(page, cut, plain);
    EXPECT_EQ(result.status, KEL_WARNING_INVALID_DATA);
    ASSERT_EQ(result.bytes.size(), 20u);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 4, result.bytes.begin()));
    EXPECT_EQ(Bytes(result.bytes.begin() + 8, result.bytes.end()), Bytes(12, 0x7F));

    Job job;
    KEL_Header header(job);
    codec_test::describe(header, 4, 1, 8, 1, KEL_EncodeType::raw());
    const KEL_DecodeLZWOption twelve(job, 12, true, KEL_Endian::big, false, 0, nullptr);
    result = codec_test::collect(
        job, lzw_testing::decode_lzw(job, whole.coded.data(), whole.coded.size(), header, twelve));
    EXPECT_EQ(result.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(result.message, "KEL_LZWDecoderImpl::initiate()");
    const KEL_DecodeLZWOption order_two(job, 8, true, static_cast<KEL_Endian::EndianType>(2), false,
                                        0, nullptr);
    EXPECT_FALSE(order_two.is_valid());
}

}  // namespace
}  // namespace kel
