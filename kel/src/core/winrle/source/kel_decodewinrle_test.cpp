// BMP RLE decoding: ImageMagick's RLE8 files and hand-made RLE8/RLE4 strings against the
// indices Pillow reads, the Part's escape cases, warnings, errors and refusals.

#include "kel/src/core/winrle/public/kel_decodewinrle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;

// Without MFP_SOURCE_DIR the script is looked up from the working directory, which must then be
// the source root.
std::string helper() {
    const char* root = std::getenv("MFP_SOURCE_DIR");
    return std::string(root == nullptr ? "." : root) + "/kel/src/core/winrle/source/winrle_bmp.py";
}

// An indexed header; palette_channels 0 gives none.
void describe(KEL_Header& header, std::uint64_t width, std::uint64_t height, std::uint16_t bits,
              const KEL_EncodeType* code, std::uint16_t palette_channels = 3,
              const KEL_ColorType* color = KEL_ColorType::s_rgb()) {
    codec_test::describe(header, width, height, bits, 1, code);
    header.color_type(color);
    if (palette_channels == 0) {
        return;
    }
    KEL_Header::KEL_Palette palette(header.manager());
    palette.bits = 8;
    palette.channels = palette_channels;
    // A full table of 2^bits entries: 8 bits and 3 channels make 256 entries and 768 bytes of
    // 0x40. The decoder outputs indices, so the colors only have to exist.
    palette.entries = 1u << bits;
    const Bytes values(std::size_t{palette_channels} << bits, 0x40);
    // ASSERT_TRUE returns from describe() alone, so a failure here does not stop the calling test
    // body.
    ASSERT_TRUE(palette.value(values.data(), static_cast<unsigned>(values.size())));
    ASSERT_TRUE(header.palette(palette));
}

// Depth and code follow rle4 together here; the contract test below sets them apart.
codec_test::Result run(std::uint64_t width, std::uint64_t height, bool rle4, const Bytes& coded) {
    Job job;
    KEL_Header header(job);
    describe(header, width, height, rle4 ? 4 : 8,
             rle4 ? KEL_EncodeType::win_rle4() : KEL_EncodeType::win_rle8());
    // The operation is a temporary that dies as soon as engine() returns, so the engine must not
    // refer back to it.
    return codec_test::run(job, header, coded, [rle4](KEL_Manager& m, KEL_Engine* up) {
        return rle4 ? KEL_DecodeWinRLE4(m).engine(up) : KEL_DecodeWinRLE8(m).engine(up);
    });
}

// Two lower-case digits per byte, high nibble first, so {0, 3} becomes "0003" and the coded data
// can be passed as one script argument.
std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The helper script leaves the BMP and the expected indices on disk and prints the six numbers
// read back here. Only the coded bytes at offset are decoded, so the file's own headers are not
// exercised.
TEST(DecodeWinRLE, ImageMagickRle8FilesDecodeToPillowsIndices) {
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const std::string path = codec_test::scratch("im" + std::to_string(seed) + ".bmp");
        std::istringstream fields(
            codec_test::python(helper(), {"convert", std::to_string(seed), path}));
        std::uint64_t width = 0, height = 0, offset = 0, size = 0, compression = 0, bits = 0;
        fields >> width >> height >> offset >> size >> compression >> bits;
        // Compression 1 is BMP's RLE8; without this check an uncompressed file would feed plain
        // pixels to the decoder.
        ASSERT_EQ(compression, 1u);
        ASSERT_EQ(bits, 8u);
        const Bytes file = codec_test::read_file(path);
        // Keeps the iterators below inside the file; an offset plus size past its end would make
        // them invalid.
        ASSERT_LE(offset + size, file.size());
        const Bytes coded(file.begin() + static_cast<long>(offset),
                          file.begin() + static_cast<long>(offset + size));
        const codec_test::Result got = run(width, height, false, coded);
        // ImageMagick codes each row out to the 4-pixel stride: the pixels past the width are
        // data before the end of line, so such files carry the warning.
        EXPECT_TRUE(got.status == KEL_SUCCESS || got.status == KEL_WARNING_INVALID_DATA)
            << std::hex << got.status;
        EXPECT_EQ(got.bytes, codec_test::read_file(path + ".idx"));
        std::remove(path.c_str());
        std::remove((path + ".idx").c_str());
        std::remove((path + ".ppm").c_str());
    }
}

// Each case gives a coded string and the full expected output. In "delta at x = 1" the 7 leaves x
// at 1, the delta (3, 2) skips row 1 and moves to column 4, and row 2 gets its 9s at columns 4 and
// 5. Error cases list only the rows finished before the failure, since a failed row is released
// with no bytes.
TEST(DecodeWinRLE, HandMadeStrings) {
    struct Case {
        const char* name;
        bool rle4;
        std::uint64_t width;
        std::uint64_t height;
        Bytes coded;
        unsigned int status;
        Bytes rows;
        bool pillow;  // Pillow 9.4 reads deltas and odd RLE4 literals wrongly
    } cases[] = {
        {"03 05 00 00 for width 4", false, 4, 1, {3, 5, 0, 0}, KEL_SUCCESS, {5, 5, 5, 0}, true},
        {"absolute run with pad byte",
         false,
         4,
         1,
         {0, 3, 0xA, 0xB, 0xC, 0, 0, 0},
         KEL_SUCCESS,
         {0xA, 0xB, 0xC, 0},
         true},
        {"delta at x = 1",
         false,
         10,
         3,
         {1, 7, 0, 2, 3, 2, 2, 9, 0, 1},
         KEL_SUCCESS,
         {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0},
         false},
        {"end of line after a resumed row",
         false,
         4,
         3,
         {0, 2, 2, 1, 1, 8, 0, 0, 1, 6, 0, 1},
         KEL_SUCCESS,
         {0, 0, 0, 0, 0, 0, 8, 0, 6, 0, 0, 0},
         false},
        {"RLE4 encoded run 05 12", true, 5, 1, {5, 0x12, 0, 0}, KEL_SUCCESS, {1, 2, 1, 2, 1}, true},
        {"RLE4 absolute 00 03 12 30",
         true,
         4,
         1,
         {0, 3, 0x12, 0x30, 0, 0},
         KEL_SUCCESS,
         {1, 2, 3, 0},
         false},
        {"RLE4 absolute of 5 with pad",
         true,
         6,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 0},
         KEL_SUCCESS,
         {1, 2, 3, 4, 5, 0},
         false},
        {"row full, then 00 00", false, 2, 1, {2, 4, 0, 0}, KEL_SUCCESS, {4, 4}, true},
        {"row full, then data before the end of line",
         false,
         2,
         2,
         {2, 4, 1, 7, 0, 0, 2, 5, 0, 1},
         KEL_WARNING_INVALID_DATA,
         {4, 4, 5, 5},
         false},
        {"run longer than the row",
         false,
         3,
         2,
         {5, 1, 0, 0, 1, 2, 0, 0},
         KEL_SUCCESS,
         {1, 1, 1, 2, 0, 0},
         true},
        {"data ends early", false, 4, 2, {4, 1, 0, 0}, KEL_ERROR_INVALID_DATA, {1, 1, 1, 1}, false},
        {"end of bitmap before the last row",
         false,
         2,
         3,
         {2, 3, 0, 1},
         KEL_ERROR_INVALID_DATA,
         {3, 3},
         false},
        {"absolute run cut short", false, 4, 1, {0, 4, 1, 2}, KEL_ERROR_INVALID_DATA, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const codec_test::Result got = run(c.width, c.height, c.rle4, c.coded);
        EXPECT_EQ(got.status, c.status) << got.message;
        EXPECT_EQ(got.bytes, c.rows);
        // The warning and the errors both come from decoding a row; a refusal at setup would carry
        // the name of initiate() instead.
        if (c.status != KEL_SUCCESS) {
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodeWinRLEEngine::execute()");
        }
        // Each also as a file: Pillow must read what we read.
        const std::string path = codec_test::scratch("hand.bmp");
        // The script runs for every case, but its answer counts only where pillow is set.
        const std::string answer =
            codec_test::python(helper(), {"wrap", std::to_string(c.width), std::to_string(c.height),
                                          c.rle4 ? "4" : "8", hex(c.coded), path});
        if (c.pillow) {
            ASSERT_EQ(answer, "ok\n");
            EXPECT_EQ(codec_test::read_file(path + ".idx"), c.rows);
        }
        // The results are ignored, so a file the script did not write causes no failure.
        std::remove(path.c_str());
        std::remove((path + ".idx").c_str());
    }
}

// Column 290 does not fit in one byte, so this fails if the resumed column is kept in too narrow a
// type.
TEST(DecodeWinRLE, WidthThreeHundredDeltaResumes) {
    // Row 0: 280 pixels of 1 then a delta (10, 1): the rest of row 0 is skipped and row 1
    // starts at 290.
    const Bytes coded{255, 1, 25, 1, 0, 2, 10, 1, 3, 9, 0, 1};
    const codec_test::Result got = run(300, 2, false, coded);
    ASSERT_EQ(got.status, KEL_SUCCESS) << got.message;
    Bytes rows(600, 0);
    std::fill(rows.begin(), rows.begin() + 280, 1);
    // Row 1 starts at byte 300, so its three 9s fill bytes 590 to 592.
    std::fill(rows.begin() + 300 + 290, rows.begin() + 300 + 293, 9);
    EXPECT_EQ(got.bytes, rows);
}

// The refused headers must fail in initiate(), before a row is decoded. The accepted one shows
// that the code, not the depth, picks the decoder: 02 77 gives two bytes of 0x77, where RLE4 would
// give 7 and 7.
TEST(DecodeWinRLE, AcceptanceAndOperationContract) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint16_t palette_channels;
        const KEL_ColorType* color;
        unsigned int status;
    } cases[] = {
        {"4 bits with win_rle8 uses RLE8", 4, 3, KEL_ColorType::s_rgb(), KEL_SUCCESS},
        {"no palette", 8, 0, KEL_ColorType::gray(), KEL_ERROR_NOT_SUPPORTED},
        {"gray palette", 8, 1, KEL_ColorType::gray(), KEL_ERROR_NOT_SUPPORTED},
        {"2 bits", 2, 3, KEL_ColorType::s_rgb(), KEL_ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        describe(header, 2, 1, c.bits, KEL_EncodeType::win_rle8(), c.palette_channels, c.color);
        // The closing 00 01 is the end of bitmap, which ends a full row without a warning just as
        // 00 00 does.
        const codec_test::Result got = codec_test::run(
            job, header, {2, 0x77, 0, 1},
            [](KEL_Manager& m, KEL_Engine* up) { return KEL_DecodeWinRLE8(m).engine(up); });
        EXPECT_EQ(got.status, c.status);
        if (c.status == KEL_SUCCESS) {
            EXPECT_EQ(got.bytes, (Bytes{0x77, 0x77}));
        } else {
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodeWinRLEEngine::initiate()");
        }
    }
    // No engine runs from here on: these check the operations' own answers.
    Job job;
    KEL_DecodeWinRLE8 rle8(job);
    KEL_DecodeWinRLE4 rle4(job);
    EXPECT_EQ(rle8.type(), KEL_EncodeType::win_rle8());
    EXPECT_EQ(rle4.type(), KEL_EncodeType::win_rle4());
    EXPECT_EQ(rle4.option(), nullptr);
    EXPECT_EQ(rle8.engine(nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_DecodeWinRLE::engine()");
}

}  // namespace
}  // namespace kel
