// The CCITT coders against libtiff's fax codec, both ways: strips written by tiffcp decode
// through our MH, MR and MMR decoders to libtiff's own rows, and our MH and MMR strips, stored
// raw under matching tags, decode in libtiff to the page.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BitPage;
using qvccitt_testing::BytesIn;
using qvccitt_testing::BytesOut;

// Closing also writes out what libtiff still holds for a file opened for writing, so a written
// file is complete only once its TiffFile is gone.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// The process id keeps test processes running at the same time apart. Within one process each call
// gives the same path and creates the directory again if an earlier test removed it.
std::filesystem::path temp_dir() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("qvccitt_libtiff_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Describes a page of one bit per pixel in which 0 is white. The tags have to be in place before a
// strip is written, since libtiff sizes and codes strips by them.
void set_page_tags(TIFF* tiff, const BitPage& page, std::uint16_t compression,
                   std::uint32_t rows_per_strip) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
}

// Stores the page uncompressed as a single strip, the input for tiffcp. A failed ASSERT here
// returns from this helper only; the calling test carries on to its next step.
void write_plain_tiff(const std::string& path, const BitPage& page) {
    TiffFile tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_TRUE(tiff);
    set_page_tags(tiff.get(), page, COMPRESSION_NONE, page.height);
    // libtiff takes a non-const buffer, hence the cast.
    ASSERT_GE(TIFFWriteEncodedStrip(tiff.get(), 0, const_cast<std::uint8_t*>(page.rows.data()),
                                    static_cast<tmsize_t>(page.rows.size())),
              0);
}

enum class Coding { mh, mr, mmr };

// Picks the decoder from the file's own tags: group 4 gives MMR, and anything else is treated as
// group 3, where the 2-D option bit chooses between MR and MH. The decoder is given the address of
// in, so in must outlive it.
std::unique_ptr<QVCCITTDecoder> decoder_for(TIFF* tiff, BytesIn& in, std::uint32_t width,
                                            std::uint32_t rows) {
    std::uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_CCITTFAX4) {
        const QVMMROption option(0, 0, 0);
        return std::make_unique<QVMMRDecoder>(&in, width, rows, &option, nullptr, nullptr);
    }
    // Stays 0 when the file has no options tag, which selects MH without fill bits.
    std::uint32_t t4 = 0;
    TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &t4);
    const std::uint8_t fill = (t4 & GROUP3OPT_FILLBITS) ? 1 : 0;
    if (t4 & GROUP3OPT_2DENCODING) {
        // The fill flag is the third argument here but the fourth of QVMHOption below.
        const QVMROption option(1, 0, fill, 2);
        return std::make_unique<QVMRDecoder>(&in, width, rows, &option, nullptr, nullptr);
    }
    const QVMHOption option(1, 0, 1, fill);
    return std::make_unique<QVMHDecoder>(&in, width, rows, &option, nullptr, nullptr);
}

// Every raw strip of the file through our decoder equals libtiff's decoded strip.
void expect_strips_decode_like_libtiff(const std::string& path, const BitPage& page) {
    // The raw and the decoded bytes of a strip come from the same open file, so both decoders work
    // on identical input. Each strip gets a new decoder, as strips are coded independently.
    TiffFile tiff(TIFFOpen(path.c_str(), "r"));
    ASSERT_TRUE(tiff);
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    const tstrip_t strips = TIFFNumberOfStrips(tiff.get());
    for (tstrip_t s = 0; s < strips; ++s) {
        const std::uint32_t first_row = s * rows_per_strip;
        // The last strip may be shorter: 600 rows in strips of 64 leave 600 - 576 = 24 rows for
        // strip 9.
        const std::uint32_t rows = std::min(rows_per_strip, page.height - first_row);
        std::vector<std::uint8_t> raw(TIFFRawStripSize(tiff.get(), s));
        ASSERT_GT(TIFFReadRawStrip(tiff.get(), s, raw.data(), static_cast<tmsize_t>(raw.size())),
                  0);
        std::vector<std::uint8_t> expected(rows * page.row_bytes());
        ASSERT_GT(TIFFReadEncodedStrip(tiff.get(), s, expected.data(),
                                       static_cast<tmsize_t>(expected.size())),
                  0);
        BytesIn in(raw);
        auto decoder = decoder_for(tiff.get(), in, page.width, rows);
        std::vector<std::uint8_t> ours(rows * page.row_bytes());
        for (std::uint32_t y = 0; y < rows; ++y) {
            ASSERT_TRUE(decoder->decode(ours.data() + y * page.row_bytes())) << "row " << y;
            // Checked after each row as well as the return value, so that a row decoded with
            // another status fails at that row and not at the final comparison.
            ASSERT_EQ(decoder->status.code, 1)
                << "strip " << s << " row " << y << ": " << decoder->status.message();
        }
        EXPECT_EQ(ours, expected) << "strip " << s;
    }
}

// compression is passed to tiffcp's -c option. name goes into file and test names, where the
// colons of "g3:2d" would not do, as gtest allows only letters, digits and underscores there.
struct TiffcpCase {
    const char* compression;
    const char* name;
};

class TiffcpStrips : public ::testing::TestWithParam<TiffcpCase> {};

// Writes each page plain, lets tiffcp code it in strips of 64 rows and compares the two decoders
// strip by strip. It needs the tiffcp program on the path; a non-zero exit fails the test.
TEST_P(TiffcpStrips, DecodeToLibtiffRows) {
    const auto dir = temp_dir();
    const struct {
        BitPage page;
        const char* name;
    } pages[] = {
        {qvccitt_testing::text_page(1728, 600, 3), "text"},
        {qvccitt_testing::dithered_page(1001, 120), "dithered"},
    };
    for (const auto& [page, name] : pages) {
        SCOPED_TRACE(name);
        const std::string plain = (dir / (std::string(name) + "_plain.tif")).string();
        const std::string coded =
            (dir / (std::string(name) + "_" + GetParam().name + ".tif")).string();
        write_plain_tiff(plain, page);
        const std::string command =
            std::string("tiffcp -r 64 -c ") + GetParam().compression + " " + plain + " " + coded;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expect_strips_decode_like_libtiff(coded, page);
    }
    // Reached only when no ASSERT of this test body has failed; otherwise the files stay behind
    // for inspection.
    std::filesystem::remove_all(dir);
}

// The g3 cases run the MH decoder, the g3:2d cases the MR decoder and g4 the MMR decoder; the fill
// variants set the fill-bits option that decoder_for reads.
INSTANTIATE_TEST_SUITE_P(Libtiff, TiffcpStrips,
                         ::testing::Values(TiffcpCase{"g3", "g3"}, TiffcpCase{"g3:2d", "g3_2d"},
                                           TiffcpCase{"g3:fill", "g3_fill"},
                                           TiffcpCase{"g3:2d:fill", "g3_2d_fill"},
                                           TiffcpCase{"g4", "g4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Our strip (one per page) written raw under the tags, read back by libtiff.
std::vector<std::uint8_t> libtiff_decodes(const std::vector<std::uint8_t>& strip,
                                          const BitPage& page, std::uint16_t compression,
                                          std::uint32_t t4_options) {
    // The whole page goes into strip 0 unchanged, and libtiff decodes it by the tags alone, so
    // compression and t4_options must match how the strip was coded.
    const std::string path = (temp_dir() / "ours.tif").string();
    {
        // The inner scope closes the file before it is opened again for reading; until then its
        // directory may not have been written.
        TiffFile tiff(TIFFOpen(path.c_str(), "w"));
        set_page_tags(tiff.get(), page, compression, page.height);
        if (compression == COMPRESSION_CCITTFAX3) {
            TIFFSetField(tiff.get(), TIFFTAG_GROUP3OPTIONS, t4_options);
        }
        TIFFWriteRawStrip(tiff.get(), 0, const_cast<std::uint8_t*>(strip.data()),
                          static_cast<tmsize_t>(strip.size()));
    }
    TiffFile tiff(TIFFOpen(path.c_str(), "r"));
    std::vector<std::uint8_t> rows(page.rows.size());
    const tmsize_t read =
        TIFFReadEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a short read the rest of rows stays zero.
    EXPECT_EQ(read, static_cast<tmsize_t>(rows.size()));
    std::filesystem::remove_all(temp_dir());
    return rows;
}

// Codes whole pages with our encoders and lets libtiff decode them, MH with and without fill bits
// and then MMR. The widths 1001 and 9 leave 7 padding bits at the end of a row.
TEST(LibtiffReadsOurStrips, MhAndMmrPagesDecodeToThePage) {
    const BitPage pages[] = {qvccitt_testing::text_page(1728, 300, 7),
                             qvccitt_testing::dithered_page(1001, 90),
                             qvccitt_testing::blank_page(9, 3)};
    for (const BitPage& page : pages) {
        SCOPED_TRACE(page.width);
        // Set padding bits must not change the code.
        const BitPage input = qvccitt_testing::with_padding_set(page);
        for (const bool fill : {false, true}) {
            BytesOut mh;
            const QVMHOption option(1, 0, 1, fill ? 1 : 0);
            QVMHEncoder encoder(&mh, page.width, page.height, &option, nullptr, nullptr);
            for (std::uint32_t y = 0; y < page.height; ++y) {
                ASSERT_TRUE(encoder.encode(input.row(y)));
            }
            // The encoder is still alive here, so its output has to be complete after the last of
            // the page.height rows.
            EXPECT_EQ(libtiff_decodes(mh.bytes, page, COMPRESSION_CCITTFAX3,
                                      fill ? GROUP3OPT_FILLBITS : 0),
                      page.rows);
        }
        BytesOut mmr;
        QVMMREncoder encoder(&mmr, page.width, page.height, nullptr, nullptr, nullptr);
        for (std::uint32_t y = 0; y < page.height; ++y) {
            ASSERT_TRUE(encoder.encode(input.row(y)));
        }
        EXPECT_EQ(libtiff_decodes(mmr.bytes, page, COMPRESSION_CCITTFAX4, 0), page.rows);
    }
}

// Empty runs are changes of the reference line: the next line's codes count them.
TEST(LibtiffReadsOurStrips, EmptyRunsDecodeLikeLibtiff) {
    // Ready-made strips, so libtiff's output is the reference. The blank page only supplies the
    // width, height and buffer size.
    for (const auto& strip : qvccitt_testing::empty_run_strips()) {
        SCOPED_TRACE(strip.name);
        const BitPage page = qvccitt_testing::blank_page(strip.width, strip.height);
        const std::vector<std::uint8_t> expected =
            libtiff_decodes(strip.bytes, page, COMPRESSION_CCITTFAX4, 0);
        BytesIn in(strip.bytes);
        const QVMMROption option(0, 0, 0);
        QVMMRDecoder decoder(&in, page.width, page.height, &option, nullptr, nullptr);
        std::vector<std::uint8_t> ours(page.rows.size());
        for (std::uint32_t y = 0; y < page.height; ++y) {
            ASSERT_TRUE(decoder.decode(ours.data() + y * page.row_bytes())) << "row " << y;
        }
        EXPECT_EQ(ours, expected);
    }
}

}  // namespace
