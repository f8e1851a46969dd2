// PackBits decoding: strips written by tiffcp against libtiff's own decoding, the carry of
// runs and literals over row ends, and refusals.

#include "kel/src/core/packbits/public/kel_decodepackbits.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <random>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;

// op ends with this call while the engine it made is run later, so that engine must not refer back
// to op.
KEL_Engine* decode(KEL_Manager& job, KEL_Engine* upstream) {
    KEL_DecodePackBits op(job);
    return op.engine(upstream);
}

// Runs coded bytes through the decoder as a complete image of the given size, in a job of its own
// so that no status carries over between cases.
codec_test::Result run_packbits(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                                std::uint16_t channels, const std::vector<std::uint8_t>& coded) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, width, height, bits, channels, KEL_EncodeType::pack_bits());
    return codec_test::run(job, header, coded, &decode);
}

// Rows with runs and noise, so that tiffcp writes both repeats and literals.
std::vector<std::uint8_t> page_bytes(std::size_t n, std::mt19937& rng) {
    std::vector<std::uint8_t> bytes(n);
    // The outer loop has no step because the inner one advances i together with k; the last run is
    // cut off at n.
    for (std::size_t i = 0; i < n;) {
        // Lengths go from 1 to 200, so some runs exceed the 128 bytes a single PackBits packet can
        // hold and have to be split by the encoder.
        const std::size_t run = 1 + rng() % 200;
        const bool repeat = rng() % 2 == 0;
        const auto value = static_cast<std::uint8_t>(rng());
        for (std::size_t k = 0; k < run && i < n; ++k, ++i) {
            bytes[i] = repeat ? value : static_cast<std::uint8_t>(rng());
        }
    }
    return bytes;
}

// Returns void because the ASSERT macros leave the function with a plain return.
void write_plain_tiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                      std::uint16_t bits, std::uint16_t channels,
                      const std::vector<std::uint8_t>& bytes) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    // Sixteen rows per strip cut a page of 70 rows into five strips, the last with 70 - 64 = 6
    // rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    // Rows are padded to whole bytes: 613 one-bit pixels take (613 + 7) / 8 = 77 bytes. The test
    // computes the same value to size the page, and the two must agree.
    const std::size_t row = (std::size_t{width} * bits * channels + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(TIFFWriteScanline(tif, const_cast<std::uint8_t*>(bytes.data()) + y * row, y, 0),
                  1);
    }
    // Closing writes out the remaining data and the directory, so it must come before tiffcp opens
    // the file.
    TIFFClose(tif);
}

TEST(DecodePackBits, StripsOfTiffcpDecodeAsLibtiffDecodesThem) {
    struct Page {
        const char* name;
        std::uint32_t width;
        std::uint16_t bits;
        std::uint16_t channels;
    } pages[] = {{"gray8", 301, 8, 1}, {"rgb8", 157, 8, 3}, {"bilevel", 613, 1, 1}};
    // The fixed seed gives the same pages on every run. The generator is shared, so a page's bytes
    // depend on the pages before it in the table.
    std::mt19937 rng(18);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const std::uint32_t height = 70;
        const std::size_t row = (std::size_t{page.width} * page.bits * page.channels + 7) / 8;
        const std::string plain = codec_test::scratch(std::string(page.name) + ".tif");
        const std::string packed = codec_test::scratch(std::string(page.name) + "_pb.tif");
        write_plain_tiff(plain, page.width, height, page.bits, page.channels,
                         page_bytes(row * height, rng));
        // Needs the tiffcp tool on the search path; a missing tool or a failed copy stops the test
        // here.
        ASSERT_EQ(std::system(("tiffcp -c packbits " + plain + " " + packed).c_str()), 0);
        TIFF* tif = TIFFOpen(packed.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        std::uint16_t compression = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        // Confirms the premise of the test: the raw strips read below really are PackBits data.
        ASSERT_EQ(compression, COMPRESSION_PACKBITS);
        std::uint32_t rows_per_strip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            // The last strip may be shorter: at 16 rows per strip, strip 4 has min(16, 70 - 64) =
            // 6 rows. Each strip is then decoded as an image of that height.
            const std::uint32_t rows = std::min(rows_per_strip, height - s * rows_per_strip);
            std::vector<std::uint8_t> raw(TIFFRawStripSize(tif, s));
            // The strip is read twice, here still compressed as input for the decoder and below
            // decoded by libtiff as the reference.
            ASSERT_EQ(TIFFReadRawStrip(tif, s, raw.data(), raw.size()),
                      static_cast<tmsize_t>(raw.size()));
            std::vector<std::uint8_t> expected(rows * row);
            ASSERT_EQ(TIFFReadEncodedStrip(tif, s, expected.data(), expected.size()),
                      static_cast<tmsize_t>(expected.size()));
            // For 613 pixels, 613 % 8 = 5, so keep is 0xFF shifted left by 3 and cut to 0xF8,
            // which leaves the five used bits of a row's last byte.
            if (page.bits == 1 && page.width % 8 != 0) {
                // Bits past the width are not image data: the sink clears them.
                const auto keep = static_cast<std::uint8_t>(0xFF << (8 - page.width % 8));
                // Counting from 1 makes y * row - 1 the index of the last byte of a row.
                for (std::size_t y = 1; y <= rows; ++y) {
                    expected[y * row - 1] &= keep;
                }
            }
            const codec_test::Result got =
                run_packbits(page.width, rows, page.bits, page.channels, raw);
            EXPECT_EQ(got.status, KEL_SUCCESS) << got.message;
            EXPECT_EQ(got.bytes, expected) << "strip " << s;
        }
        TIFFClose(tif);
        std::remove(plain.c_str());
        std::remove(packed.c_str());
    }
}

TEST(DecodePackBits, RunsAndLiteralsCarryOverRowEnds) {
    // A control byte n up to 0x7F copies the next n + 1 bytes; from 0x81 on it repeats the next
    // byte 257 - n times, and 0x80 does nothing. So FD 11 gives four bytes of 0x11: three fill the
    // first row of 3 and the fourth opens the second, which FF 22 completes with two of 0x22. In
    // the literal case FE 09 yields three nines where two are needed, and the surplus is no error.
    struct Case {
        const char* name;
        std::uint64_t width;
        std::uint64_t height;
        std::vector<std::uint8_t> coded;
        // Holds complete rows only. When the strip ends early, the first row of 4 is kept, while
        // the second, with a single literal byte of the two announced, is dropped.
        std::vector<std::uint8_t> rows;
        unsigned int status;
    } cases[] = {
        {"FE AA repeats three times", 3, 1, {0xFE, 0xAA}, {0xAA, 0xAA, 0xAA}, KEL_SUCCESS},
        {"0x80 is skipped", 4, 1, {0x00, 0x01, 0x80, 0xFE, 0x07}, {1, 7, 7, 7}, KEL_SUCCESS},
        {"FD 11 over rows of 3",
         3,
         2,
         {0xFD, 0x11, 0xFF, 0x22},
         {0x11, 0x11, 0x11, 0x11, 0x22, 0x22},
         KEL_SUCCESS},
        {"6-byte literal over rows of 4",
         4,
         2,
         {0x05, 1, 2, 3, 4, 5, 6, 0xFE, 9},
         {1, 2, 3, 4, 5, 6, 9, 9},
         KEL_SUCCESS},
        {"strip ends early",
         4,
         2,
         {0xFD, 0x11, 0x01, 5},
         {0x11, 0x11, 0x11, 0x11},
         KEL_ERROR_INVALID_DATA},
        {"literal cut short", 4, 1, {0x03, 1, 2}, {}, KEL_ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const codec_test::Result got = run_packbits(c.width, c.height, 8, 1, c.coded);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.bytes, c.rows);
        if (c.status != KEL_SUCCESS) {
            // The message shows that the failure arose while decoding a row, not during set-up.
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodePackBitsEngine::execute()");
        }
    }
}

TEST(DecodePackBits, RefusesWhatItCannotDecode) {
    struct Case {
        const char* name;
        // Takes 64 bits for the last case: 0x100000000 pixels of 8 bits make a row one byte longer
        // than the 0xFFFFFFFF that a 32-bit row length can hold.
        std::uint64_t width;
        std::uint16_t bits;
        const KEL_DataType* data;
    } cases[] = {
        {"2 bits", 8, 2, KEL_DataType::u_integer_id},
        {"signed samples", 8, 8, KEL_DataType::s_integer_id},
        {"a row past 32 bits", 0x100000000ull, 8, KEL_DataType::u_integer_id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        codec_test::describe(header, c.width, 1, c.bits, 1, KEL_EncodeType::pack_bits());
        // describe() takes no data type, so it is set afterwards to replace whatever the header
        // held.
        header.data_type(c.data);
        // The coded bytes do not matter, since initiate() refuses the header before the decoder
        // exists.
        const codec_test::Result got = codec_test::run(job, header, {0x00, 0x01}, &decode);
        EXPECT_EQ(got.status, KEL_ERROR_NOT_SUPPORTED);
        EXPECT_STREQ(got.message.c_str(), "KEL_DecodePackBitsEngine::initiate()");
    }
}

TEST(DecodePackBits, OperationContract) {
    Job job;
    KEL_DecodePackBits op(job);
    EXPECT_EQ(op.option(), nullptr);
    EXPECT_EQ(op.type(), KEL_EncodeType::pack_bits());
    EXPECT_EQ(op.engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_DecodePackBits::engine()");
    // A raw upstream is handed back as it is.
    Job raw_job;
    // Uses a second job because the first already carries the error from the null upstream.
    KEL_Header header(raw_job);
    codec_test::describe(header, 4, 1, 8, 1, KEL_EncodeType::raw());
    const codec_test::Result got =
        codec_test::run(raw_job, header, {1, 2, 3, 4}, [](KEL_Manager& m, KEL_Engine* up) {
            KEL_DecodePackBits same(m);
            // Passes upstream on only if engine() returned that very pointer; a newly made engine
            // would turn into null here instead of being run.
            return same.engine(up) == up ? up : nullptr;
        });
    EXPECT_EQ(got.status, KEL_SUCCESS);
    EXPECT_EQ(got.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kel
