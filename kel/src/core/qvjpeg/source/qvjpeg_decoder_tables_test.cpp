// Tables that change from scan to scan and tables borrowed from a table context: each scan
// decodes with its own tables, and the table context keeps the ones it read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using qvjpeg_testing::AbbreviatedPart;
using qvjpeg_testing::DecodeOptions;
using qvjpeg_testing::Samples;

// Checks the decoder against libjpeg on two sources of tables: scans that each bring their own,
// and a table context shared between decodes. A test builds a stream, decodes it through the
// helper and hands the result to expect_close, which decodes the same stream with libjpeg and
// compares the pixels. A sample may differ by up to 3, and the whole image must reach a PSNR of
// 45. The shared-context test decodes images that lack some tables, so it first uses joined to
// give libjpeg one self-contained stream. An ASSERT in expect_close leaves that helper but not the
// calling test.
void expect_close(const qvjpeg_testing::DecodeResult& mine,
                  const std::vector<std::uint8_t>& stream) {
    qvjpeg_testing::OracleOptions options;
    const auto reference = qvjpeg_testing::libjpeg_decode(stream, options);
    ASSERT_TRUE(reference.ok) << reference.error;
    ASSERT_EQ(mine.pixels.size(), reference.pixels.size());
    int largest = 0;
    for (std::size_t i = 0; i < mine.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int{mine.pixels[i]} - int{reference.pixels[i]}));
    EXPECT_LE(largest, 3);
    EXPECT_GE(qvjpeg_testing::psnr(mine.pixels, reference.pixels), 45.0);
}

// The tables-only stream without its EOI, then the image without its SOI: one whole stream.
std::vector<std::uint8_t> joined(const std::vector<std::uint8_t>& tables,
                                 const std::vector<std::uint8_t>& image) {
    // Both vectors must hold at least their two marker bytes, which is why the caller first checks
    // that none is empty.
    std::vector<std::uint8_t> whole(tables.begin(), tables.end() - 2);
    whole.insert(whole.end(), image.begin() + 2, image.end());
    return whole;
}

// One component per scan together with optimised tables means each scan is coded with Huffman
// tables fitted to it, so a decoder that kept the tables of an earlier scan would miss the
// tolerance in expect_close.
TEST(QvjpegDecoderTables, SeparateScansWithTheirOwnOptimisedTables) {
    const std::string script = qvjpeg_testing::temporary_path("scans.txt");
    ASSERT_TRUE(qvjpeg_testing::write_file(script, {'0', ';', ' ', '1', ';', ' ', '2', ';', '\n'}));
    // Neither side is a multiple of the 16-sample MCU. In a scan of its own the first component
    // has 9 block rows (67 / 8 rounded up), where interleaved MCUs would give it 10 (5 rows of 2).
    const Samples s = qvjpeg_testing::photo_samples(121, 67, 3);
    const auto stream = qvjpeg_testing::cjpeg_stream(s, "-sample 2x2 -optimize -scans " + script);
    // cjpeg has finished with the script by now, and removing it before the assertions leaves no
    // file behind when one of them fails.
    std::remove(script.c_str());
    ASSERT_FALSE(stream.empty());
    const auto mine = qvjpeg_testing::decode_image(stream);
    ASSERT_EQ(mine.init, 1);
    ASSERT_EQ(mine.start, 1);
    ASSERT_EQ(mine.process, 1);
    expect_close(mine, stream);
    // The same stream is accepted above with default options but refused at start with -50 when
    // RGB output is asked for.
    DecodeOptions rgb;
    rgb.rgb = true;
    EXPECT_EQ(qvjpeg_testing::decode_image(stream, rgb).start, -50);
}

TEST(QvjpegDecoderTables, ImageRedefiningBorrowedTablesLeavesTheTableContextAsItWas) {
    const Samples first = qvjpeg_testing::photo_samples(64, 48, 3);
    const Samples second = qvjpeg_testing::synthetic_samples(64, 48, 3);
    const auto tables =
        qvjpeg_testing::libjpeg_abbreviated(first.pixels, 64, 48, 3, AbbreviatedPart::kTables);
    const auto own = qvjpeg_testing::libjpeg_abbreviated(first.pixels, 64, 48, 3,
                                                         AbbreviatedPart::kImageWithOwnHuffman);
    const auto plain =
        qvjpeg_testing::libjpeg_abbreviated(second.pixels, 64, 48, 3, AbbreviatedPart::kImage);
    ASSERT_FALSE(tables.empty() || own.empty() || plain.empty());

    qvjpeg_info* context = qvjpeg_testing::memory_decoder(tables);
    ASSERT_NE(context, nullptr);
    // A tables-only stream ends before any scan; its tables stay in the context.
    EXPECT_EQ(qvjpegdec_init(context, 99999, tables.size(), nullptr), -13);
    // Copied before any image is decoded, so the comparison at the end notices a decode that wrote
    // its own table into the context.
    const std::vector<std::uint8_t> ac0(context->ac_huffman_info[0].value_table,
                                        context->ac_huffman_info[0].value_table + 162);
    DecodeOptions options;
    options.tables = context;
    // The order matters: plain brings no Huffman tables and comes after an image that redefined
    // them, so it decodes correctly only if the context still holds the first ones. The second
    // pass over own shows that redefining them works again afterwards.
    for (const auto* image : {&own, &plain, &own}) {
        const auto mine = qvjpeg_testing::decode_image(*image, options);
        ASSERT_EQ(mine.start, 1);
        ASSERT_EQ(mine.process, 1);
        expect_close(mine, joined(tables, *image));
    }
    EXPECT_TRUE(std::equal(ac0.begin(), ac0.end(), context->ac_huffman_info[0].value_table));
    // Ended last because each decode in the loop borrows its tables.
    qvjpegdec_end(context);
}

}  // namespace
