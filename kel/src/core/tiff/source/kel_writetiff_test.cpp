// The TIFF writer judged by libtiff's tools and Pillow over a table of page layouts, coders and
// byte orders, and its byte-exact layouts.

#include "kel/src/core/tiff/public/kel_writetiff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::drive;
using pipeline_test::Job;
using Bytes = std::vector<std::uint8_t>;
using Order = KEL_TIFFImageFileHeader::EndianType;
// Named after the two letters that open a TIFF file in that byte order.
constexpr Order II = KEL_TIFFImageFileHeader::little_endian;
constexpr Order MM = KEL_TIFFImageFileHeader::big_endian;

// Two values share an encoder class with another: mh_no_eol is the MH encoder with other options,
// and ojpeg is the JPEG encoder with the page written as compression 6.
enum class Coder { none, mh, mh_no_eol, mmr, packbits, jpeg, ojpeg, mr, jbig };

// One page: its descriptor, rows and how it is written.
struct Page {
    // The defaults describe an uncoded little-endian page without a palette, whose rows
    // write_file() makes up.
    Page(std::uint32_t w, std::uint32_t h, std::uint16_t b, std::uint16_t c,
         const KEL_ColorType* type, Coder code = Coder::none, Order byte_order = II,
         unsigned int fill = 0, Bytes entries = {}, Bytes data = {})
        : width(w),
          height(h),
          bits(b),
          channels(c),
          colour(type),
          coder(code),
          order(byte_order),
          fill_order(fill),
          palette(std::move(entries)),
          rows(std::move(data)) {}
    std::uint32_t width, height;
    std::uint16_t bits, channels;
    const KEL_ColorType* colour;
    Coder coder;
    Order order;
    unsigned int fill_order;
    Bytes palette;  // 8-bit RGB entries
    Bytes rows;     // empty: a pattern
};

std::size_t row_bytes(const Page& page) {
    // Rounded up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2. The width is widened
    // first, so the product is not formed in 32 bits.
    return (std::size_t{page.width} * page.bits * page.channels + 7) / 8;
}

// A pattern with every padding bit of 1-bit rows set, as an inversion upstream leaves them.
Bytes pattern(const Page& page) {
    Bytes rows(row_bytes(page) * page.height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t x = i % row_bytes(page), y = i / row_bytes(page);
        // JPEG pages get a plain ramp, 7 a column and 5 a row, because they are judged by a PSNR
        // bound that busy content could miss. The other coders lose nothing and get a rougher
        // pattern.
        rows[i] = page.coder == Coder::jpeg || page.coder == Coder::ojpeg
                      ? static_cast<std::uint8_t>((x * 7 + y * 5) & 0xFF)
                      : static_cast<std::uint8_t>((x * 37 + y * 11 + (x * y) % 13) & 0xFF);
    }
    // The number of bits used in the last byte. Width 13 uses 5, and 0xFF >> 5 = 0x07 sets the
    // three padding bits; at 0 the row fills its last byte and has no padding.
    const unsigned int used = (page.width * page.channels) % 8;
    if (page.bits == 1 && used != 0) {
        for (std::size_t y = 0; y < page.height; ++y) {
            rows[(y + 1) * row_bytes(page) - 1] |= static_cast<std::uint8_t>(0xFF >> used);
        }
    }
    return rows;
}

// Holds the coders of the pages written in one job.
struct Coders {
    explicit Coders(Job& job)
        : mh(job),
          mh_no_eol(job, no_eol(job)),
          mmr(job),
          packbits(job),
          jpeg(job, KEL_EncodeJPEGOption(job, 90, KEL_JPEGTypes::sampling_422)),
          mr(job, KEL_EncodeType::mr()),
          jbig(job, KEL_EncodeType::jbig()) {}
    // Static, because the constructor calls it while the members are still being built.
    static KEL_EncodeMHOption no_eol(Job& job) {
        KEL_EncodeMHOption option(job);
        // Without end-of-line codes and with each row starting on a byte, the MH data is what TIFF
        // calls compression 2, which the mh_rle case expects.
        option.eol_codes = false;
        option.byte_aligned = true;
        return option;
    }
    KEL_Encode* of(Coder coder) {
        switch (coder) {
            case Coder::none:
                // Null in the option means no encoder, so the rows are stored uncoded.
                return nullptr;
            case Coder::mh:
                return &mh;
            case Coder::mh_no_eol:
                return &mh_no_eol;
            case Coder::mmr:
                return &mmr;
            case Coder::packbits:
                return &packbits;
            case Coder::jpeg:
            case Coder::ojpeg:
                return &jpeg;
            case Coder::mr:
                return &mr;
            case Coder::jbig:
                return &jbig;
        }
        return nullptr;
    }
    KEL_EncodeMH mh;
    KEL_EncodeMH mh_no_eol;
    KEL_EncodeMMR mmr;
    testing::TestPackBitsEncode packbits;
    KEL_EncodeJPEG jpeg;
    testing::TestRelabelEncode mr;
    testing::TestRelabelEncode jbig;
};

// Writes the pages, in order, into one file; its bytes. Every page must be written.
Bytes write_file(std::vector<Page>& pages) {
    Job job;
    // Declared after the job, so the encoders built on it are destroyed before it.
    Coders coders(job);
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    // One page storage for the whole loop is what puts the pages into a single file.
    KEL_WriteTIFFStorage* tiff = KEL_WriteTIFFStorage::create(job, memory);
    for (Page& page : pages) {
        if (page.rows.empty()) {
            // Kept in the page, so that the caller can compare the file with the very rows that
            // were written.
            page.rows = pattern(page);
        }
        KEL_Header header(job);
        header.width = page.width;
        header.height = page.height;
        header.bits = page.bits;
        header.channels = page.channels;
        header.color_type(page.colour);
        KEL_Header::KEL_Palette palette(job);
        if (!page.palette.empty()) {
            palette.bits = 8;
            palette.channels = 3;
            // Three bytes an entry: 12 bytes give 4 entries.
            palette.entries = static_cast<std::uint32_t>(page.palette.size() / 3);
            EXPECT_TRUE(
                palette.value(page.palette.data(), static_cast<unsigned int>(page.palette.size())));
            EXPECT_TRUE(header.palette(palette));
        }
        KEL_WriteTIFFOption option(job, 300, 300, coders.of(page.coder), page.order);
        // TIFF has two JPEG schemes, the old compression 6 and the later 7. The encoder is the
        // same, so this option alone separates jpeg from ojpeg.
        option.jpeg_compression = page.coder == Coder::ojpeg ? 6 : 7;
        option.fill_order = KEL_TIFFAttributes::FillOrder{page.fill_order};
        KEL_ReadByteArray source(job);
        KEL_Engine* last = KEL_WriteTIFF(job).engine(
            source.engine(header, page.rows.data(), page.rows.size(), nullptr), tiff, option);
        EXPECT_NE(last, nullptr) << job.status().message();
        if (last != nullptr) {
            // Runs this page before the next one is built, so the pages are written in the order
            // given.
            drive(last);
        }
    }
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    // Copied out while the storages still exist. The page storage is then released before the
    // memory it was created on.
    Bytes bytes = contents(memory);
    tiff->destroy();
    memory->destroy();
    return bytes;
}

// Reads size bytes as one number in the file's own byte order, told by its first letter. The index
// runs upwards for big endian and downwards for little endian, so that the highest byte is taken
// first: for size 2 that is at + 1, then at.
std::uint32_t value_at(const Bytes& file, std::size_t at, unsigned int size) {
    const bool big = file[0] == 'M';
    std::uint32_t value = 0;
    for (unsigned int i = 0; i < size; ++i) {
        value = (value << 8) | file[at + (big ? i : size - 1 - i)];
    }
    return value;
}

// The first value of tag in the directory at ifd; -1 when absent.
long long tag_value(const Bytes& file, std::size_t ifd, unsigned int tag) {
    // A directory is a two-byte count followed by 12-byte entries: tag at 0, type at 2, number of
    // values at 4, and the value or its offset at 8.
    const unsigned int count = value_at(file, ifd, 2);
    for (unsigned int i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (value_at(file, entry, 2) == tag) {
            const unsigned int type = value_at(file, entry + 2, 2);
            // Type 3 is a 16-bit value; the rest are read as 32-bit. Type 5 is a fraction of two
            // such numbers, hence the doubled count, and what comes back for it is the numerator:
            // 300 for 300/1.
            const unsigned int size = type == 3 ? 2 : 4;
            const std::uint32_t n = value_at(file, entry + 4, 4) * (type == 5 ? 2 : 1);
            // Up to four bytes lie in the entry itself; more lie elsewhere, at the offset it
            // holds. One 16-bit value is found in place, three of them (6 bytes) are not.
            const std::size_t at = n * size <= 4 ? entry + 8 : value_at(file, entry + 8, 4);
            return value_at(file, at, size);
        }
    }
    // The result type is wider than the 32-bit values, so -1 cannot be confused with a stored
    // 0xFFFFFFFF.
    return -1;
}

// tiffinfo -D over the file: its whole output, which must hold no warning or error. libtiff
// warns about every old-style JPEG page for the scheme itself; that line alone is let pass.
std::string libtiff_verdict(const std::string& path) {
    testing::CommandResult info = testing::run_command("tiffinfo -D " + path);
    const std::string scheme_warning =
        "OJPEGSetupDecode: Warning, Deprecated and troublesome old-style JPEG compression mode";
    // The phrase is removed with the rest of its line and wherever it occurs, since one left
    // behind would trip the search for warnings below.
    for (std::size_t at; (at = info.output.find(scheme_warning)) != std::string::npos;) {
        info.output.erase(at, info.output.find('\n', at) + 1 - at);
    }
    // The first letters are left off so that one search finds the word with a capital or a small
    // initial.
    const bool clean = info.status == 0 && info.output.find("arning") == std::string::npos &&
                       info.output.find("rror") == std::string::npos;
    // Returning the tool's output instead of a flag makes a failed comparison show what libtiff
    // complained about.
    return clean ? "clean" : info.output;
}

// Pillow's reading of page index of the file against the page's rows ("equal" when they match).
std::string pillow_pixels(const std::string& path, const Page& page, unsigned int index) {
    Bytes shown = page.rows;
    // Pillow gives such a page back with 0 as black, while the rows hold 0 as white. The expected
    // bytes are inverted to match: 0x0F becomes 0xF0.
    if (page.colour == KEL_ColorType::gray_reverse()) {
        for (std::uint8_t& byte : shown) {
            byte = static_cast<std::uint8_t>(~byte);
        }
    }
    const std::string raw = testing::write_temp_file("page.raw", shown);
    const std::string command =
        testing::python3() + " " + mfp::testing::SourcePath(KEL_TIFF_TESTDATA "/tiff_pixels.py") +
        " pixels " + path + " " + raw + " " + std::to_string(page.width) + " " +
        std::to_string(page.height) + " " + std::to_string(page.bits) + " " +
        std::to_string(page.channels) + " " + std::to_string(index);
    std::string out = testing::run_command(command).output;
    std::remove(raw.c_str());
    // Strips the newlines at the end, so that the caller can compare with a plain word. Output of
    // nothing but newlines gives npos + 1 = 0 and so an empty string.
    return out.substr(0, out.find_last_not_of('\n') + 1);
}

// Measures how close a JPEG page stays to its source. tiff2rgba decodes the file first, so the
// decoder under comparison is libtiff's, and the script then works out the PSNR against the raw
// rows.
double jpeg_psnr(const std::string& path, const Page& page) {
    const std::string rgba = path + ".rgba.tif";
    EXPECT_EQ(testing::run_command("tiff2rgba " + path + " " + rgba).status, 0);
    const std::string raw = testing::write_temp_file("page.raw", page.rows);
    const std::string out =
        testing::run_command(testing::python3() + " " +
                             mfp::testing::SourcePath(KEL_TIFF_TESTDATA "/tiff_pixels.py") +
                             " psnr " + rgba + " " + raw + " " + std::to_string(page.width) + " " +
                             std::to_string(page.height) + " " + std::to_string(page.channels))
            .output;
    std::remove(raw.c_str());
    std::remove(rgba.c_str());
    // Output that is not a number turns into 0, which fails the caller's bound of 30.
    return std::atof(out.c_str());
}

// The two numbers are the values expected in tag 259, the compression, and tag 262, the
// photometric interpretation. The name also serves as test name and as name of the temporary file.
struct JudgedCase {
    const char* name;
    Page page;
    unsigned int compression;
    unsigned int photometric;
};

class LibtiffJudges : public ::testing::TestWithParam<JudgedCase> {};

// Every page passes tiffinfo -D and reads back as its source: pixel for pixel, or within a
// PSNR bound for JPEG.
TEST_P(LibtiffJudges, PageReadsBackAsItsSource) {
    const JudgedCase& c = GetParam();
    // Passed as a list of its own, because write_file() fills in the rows; the comparisons below
    // need this copy, not the parameter.
    std::vector<Page> pages{c.page};
    const Bytes file = write_file(pages);
    // The file header takes 8 bytes and the first directory starts right after it, which is the
    // offset the tag lookups use.
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(tag_value(file, 8, 259), c.compression);
    EXPECT_EQ(tag_value(file, 8, 262), c.photometric);
    const std::string path = testing::write_temp_file(std::string(c.name) + ".tif", file);
    EXPECT_EQ(libtiff_verdict(path), "clean");
    // JPEG does not keep the samples exactly, so it is held to a bound in decibels; the other
    // coders must match to the bit.
    if (c.page.coder == Coder::jpeg || c.page.coder == Coder::ojpeg) {
        EXPECT_GT(jpeg_psnr(path, pages[0]), 30.0);
    } else {
        EXPECT_EQ(pillow_pixels(path, pages[0], 0), "equal");
    }
    std::remove(path.c_str());
}

// Twelve bytes make four entries, and the rows of the palette case use the indexes 0 to 3.
const Bytes four_colours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// Gray pages coded with MH or MMR expect photometric 0, since the writer inverts them first;
// uncoded and PackBits pages keep 1. Widths such as 13 and 29 leave padding bits in each row. The
// 300-byte rows of packbits8 are longer than the 128 bytes a single PackBits run can cover.
INSTANTIATE_TEST_SUITE_P(
    Pages, LibtiffJudges,
    ::testing::Values(
        JudgedCase{"gray1", {13, 7, 1, 1, KEL_ColorType::gray()}, 1, 1},
        JudgedCase{"gray1_fill2", {13, 7, 1, 1, KEL_ColorType::gray(), Coder::none, II, 2}, 1, 1},
        JudgedCase{"gray8_ii", {21, 9, 8, 1, KEL_ColorType::gray()}, 1, 1},
        JudgedCase{"gray8_mm", {21, 9, 8, 1, KEL_ColorType::gray(), Coder::none, MM}, 1, 1},
        JudgedCase{"gray16_ii", {11, 5, 16, 1, KEL_ColorType::gray()}, 1, 1},
        JudgedCase{"gray16_mm", {11, 5, 16, 1, KEL_ColorType::gray(), Coder::none, MM}, 1, 1},
        JudgedCase{"rgb8_ii", {10, 6, 8, 3, KEL_ColorType::s_rgb()}, 1, 2},
        JudgedCase{"rgb8_mm", {10, 6, 8, 3, KEL_ColorType::s_rgb(), Coder::none, MM}, 1, 2},
        JudgedCase{"cmyk8", {9, 4, 8, 4, KEL_ColorType::cmyk(), Coder::none, MM}, 1, 5},
        JudgedCase{"palette8",
                   {8, 3, 8, 1, KEL_ColorType::s_rgb(), Coder::none, II, 0, four_colours,
                    Bytes{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3}},
                   1,
                   3},
        JudgedCase{"mh_eol", {13, 7, 1, 1, KEL_ColorType::gray(), Coder::mh}, 3, 0},
        JudgedCase{"mh_rle", {13, 7, 1, 1, KEL_ColorType::gray(), Coder::mh_no_eol, MM}, 2, 0},
        JudgedCase{"mmr_ii", {29, 11, 1, 1, KEL_ColorType::gray(), Coder::mmr}, 4, 0},
        JudgedCase{"mmr_mm", {29, 11, 1, 1, KEL_ColorType::gray(), Coder::mmr, MM}, 4, 0},
        JudgedCase{"mmr_fill2", {29, 11, 1, 1, KEL_ColorType::gray(), Coder::mmr, II, 2}, 4, 0},
        JudgedCase{"mmr_reverse", {29, 11, 1, 1, KEL_ColorType::gray_reverse(), Coder::mmr}, 4, 0},
        JudgedCase{"packbits1", {13, 7, 1, 1, KEL_ColorType::gray(), Coder::packbits}, 32773, 1},
        JudgedCase{
            "packbits8", {300, 4, 8, 1, KEL_ColorType::gray(), Coder::packbits, MM}, 32773, 1},
        JudgedCase{"packbits16", {7, 3, 16, 1, KEL_ColorType::gray(), Coder::packbits}, 32773, 1},
        JudgedCase{"jpeg_gray", {64, 48, 8, 1, KEL_ColorType::gray(), Coder::jpeg}, 7, 1},
        JudgedCase{"jpeg_rgb_mm", {64, 48, 8, 3, KEL_ColorType::s_rgb(), Coder::jpeg, MM}, 7, 2},
        JudgedCase{"ojpeg_gray", {64, 48, 8, 1, KEL_ColorType::gray(), Coder::ojpeg}, 6, 1}),
    [](const ::testing::TestParamInfo<JudgedCase>& info) { return info.param.name; });

// Codes without a coder in the system: only their tags, which libtiff's directory reader
// accepts.
TEST(WriteTIFF, MrAndJbigTags) {
    // The encoders behind these two pages only stand in for real ones, so no tool could decode the
    // strips. The pages are gray, which is why photometric 0 is expected: the writer must invert
    // for MR and JBIG as it does for MH.
    std::vector<Page> mr{{13, 7, 1, 1, KEL_ColorType::gray(), Coder::mr}};
    const Bytes mr_file = write_file(mr);
    EXPECT_EQ(tag_value(mr_file, 8, 259), 3);
    // MH with end-of-line codes has compression 3 as well; the lowest bit of tag 292 marks
    // two-dimensional coding and tells MR apart.
    EXPECT_EQ(tag_value(mr_file, 8, 292), 1);
    EXPECT_EQ(tag_value(mr_file, 8, 262), 0);
    std::vector<Page> jbig{{13, 7, 1, 1, KEL_ColorType::gray(), Coder::jbig}};
    const Bytes jbig_file = write_file(jbig);
    EXPECT_EQ(tag_value(jbig_file, 8, 259), 9);
    EXPECT_EQ(tag_value(jbig_file, 8, 262), 0);
}

// The three offsets count from the start of the file and belong to the last page of the case. The
// number of entries is that of the same page's directory.
struct LayoutCase {
    const char* name;
    std::vector<Page> pages;
    std::uint32_t entries;
    std::size_t next_ifd_at, x_resolution_at, strip_at;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// The byte positions of one-page files and of a second page after an even or odd strip end.
TEST_P(Layouts, BytesLieWhereTheFormatPutsThem) {
    // A copy, since the parameter is constant and write_file() fills in the rows of the pages.
    LayoutCase c = GetParam();
    const Bytes file = write_file(c.pages);
    std::size_t ifd = 8;
    if (c.pages.size() == 2) {
        // The first page has 14 entries, so its link to the next directory lies at 8 + 2 + 14 x 12
        // = 178.
        ifd = value_at(file, 178, 4);
        // The first strip starts at 198, and the second directory follows its last byte directly:
        // at 1198 after 1000 bytes, at 1197 after 999.
        EXPECT_EQ(ifd, 198 + c.pages[0].rows.size());
        EXPECT_EQ(tag_value(file, 8, 279), c.pages[0].rows.size());
    }
    EXPECT_EQ(value_at(file, ifd, 2), c.entries);
    // A zero link marks the last directory of the file.
    EXPECT_EQ(value_at(file, c.next_ifd_at, 4), 0u);
    EXPECT_EQ(tag_value(file, ifd, 282), 300);
    // Reads the raw entry because tag_value() follows the offset and would hide it. Tag 282 is the
    // twelfth entry, so 11 entries are skipped, and its offset field lies 8 bytes in.
    EXPECT_EQ(value_at(file, ifd + 2 + 12 * 11 + 8, 4), c.x_resolution_at);  // entry 282
    EXPECT_EQ(value_at(file, c.x_resolution_at, 4), 300u);
    EXPECT_EQ(value_at(file, c.x_resolution_at + 4, 4), 1u);
    // The two resolutions lie back to back: 300/1 for x takes 8 bytes, and the numerator for y
    // comes next.
    EXPECT_EQ(value_at(file, c.x_resolution_at + 8, 4), 300u);
    EXPECT_EQ(tag_value(file, ifd, 273), c.strip_at);
    // The strip is the last thing in the file, so its offset plus its length must give the file
    // size.
    EXPECT_EQ(file.size(), c.strip_at + tag_value(file, ifd, 279));
    // Old-style JPEG has tags of its own for the place and length of the JPEG stream. Here they
    // must name the same bytes as the strip tags.
    if (tag_value(file, ifd, 259) == 6) {
        EXPECT_EQ(tag_value(file, ifd, 513), c.strip_at);
        EXPECT_EQ(tag_value(file, ifd, 514), tag_value(file, ifd, 279));
        EXPECT_EQ(tag_value(file, ifd, 512), 1);
    }
    if (c.pages.back().colour == KEL_ColorType::ycbcr()) {
        // The first subsampling factor is the horizontal one, 2 because the JPEG encoder of these
        // tests is created with sampling_422.
        EXPECT_EQ(tag_value(file, ifd, 530), 2);
    }
    const std::string path = testing::write_temp_file(std::string(c.name) + ".tif", file);
    EXPECT_EQ(libtiff_verdict(path), "clean");
    std::remove(path.c_str());
}

// A single row, so the strip length equals the argument and can be made odd.
Page gray8_rows(std::size_t bytes) {
    return {static_cast<std::uint32_t>(bytes), 1, 8, 1, KEL_ColorType::gray()};
}

// The offsets follow from the entries. With 14 the link is at 178, the resolutions at 182 and, 16
// bytes on, the strip at 198; with 15 the link moves to 190. The ycbcr pages put 6 bytes for three
// 16-bit sample sizes before the resolutions, hence 200 instead of 194. In odd_page the link at
// 1367 ends at 1371, and the resolutions move up to the even 1372, as in two_pages.
INSTANTIATE_TEST_SUITE_P(
    Files, Layouts,
    ::testing::Values(
        LayoutCase{"gray8", {{20, 10, 8, 1, KEL_ColorType::gray()}}, 14, 178, 182, 198},
        LayoutCase{"mmr", {{40, 10, 1, 1, KEL_ColorType::gray(), Coder::mmr}}, 15, 190, 194, 210},
        LayoutCase{
            "ycbcr_jpeg", {{32, 16, 8, 3, KEL_ColorType::ycbcr(), Coder::jpeg}}, 15, 190, 200, 216},
        LayoutCase{"ycbcr_ojpeg",
                   {{32, 16, 8, 3, KEL_ColorType::ycbcr(), Coder::ojpeg}},
                   18,
                   226,
                   236,
                   252},
        LayoutCase{"two_pages", {gray8_rows(1000), gray8_rows(1000)}, 14, 1368, 1372, 1388},
        LayoutCase{"odd_page", {gray8_rows(999), gray8_rows(1000)}, 14, 1367, 1372, 1388}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Builds one page of the given descriptor in job; the writer's result.
KEL_Engine* try_page(Job& job, const Page& page, const KEL_EncodeType* stream,
                     const KEL_WriteTIFFOption& option, KEL_WriteTIFFStorage* tiff,
                     const Bytes& rows) {
    KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = page.bits;
    header.channels = page.channels;
    header.color_type(page.colour);
    // Set by the caller, unlike in write_file(), so that plain bytes can be announced as a
    // run-length stream. The chain is only built and not run, so what the rows contain does not
    // matter.
    header.encode_type(stream);
    KEL_ReadByteArray source(job);
    return KEL_WriteTIFF(job).engine(source.engine(header, rows.data(), rows.size(), nullptr), tiff,
                                     option);
}

// Streams the writer refuses, with the status each one records.
TEST(WriteTIFF, RefusesWhatTIFFCannotHold) {
    // The expected text shows which stage refuses. Stream form and the PackBits byte order are
    // caught in KEL_WriteTIFF itself; colour type, depth and channel count get through that check
    // and are turned down when the code engine is initiated.
    struct Refusal {
        const char* name;
        Page page;
        const KEL_EncodeType* stream;
        bool packbits;
        Order order;
        unsigned int code;
        const char* text;
    } const refusals[] = {
        {"run-length without coder",
         {8, 2, 1, 1, KEL_ColorType::gray()},
         KEL_EncodeType::qv_rle(),
         false,
         II,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteTIFF::engine()"},
        {"16-bit PackBits big endian",
         {4, 2, 16, 1, KEL_ColorType::gray()},
         KEL_EncodeType::raw(),
         true,
         MM,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteTIFF::engine()"},
        {"hsl",
         {4, 2, 8, 3, KEL_ColorType::hsl()},
         KEL_EncodeType::raw(),
         false,
         II,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteTIFFCodeEngine::initiate()"},
        {"2 bits",
         {4, 2, 2, 1, KEL_ColorType::gray()},
         KEL_EncodeType::raw(),
         false,
         II,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteTIFFCodeEngine::initiate()"},
        {"2 channels",
         {4, 2, 8, 2, KEL_ColorType::unknown()},
         KEL_EncodeType::raw(),
         false,
         II,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteTIFFCodeEngine::initiate()"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // A job for each refusal, so the recorded status belongs to this entry alone.
        Job job;
        testing::TestPackBitsEncode packbits(job);
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
        const KEL_WriteTIFFOption option(job, 300, 300, r.packbits ? &packbits : nullptr, r.order);
        // Enough for each page in the table; the largest, hsl, needs 4 x 2 x 3 = 24 bytes.
        const Bytes rows(64, 0);
        KEL_WriteTIFFStorage* tiff = KEL_WriteTIFFStorage::create(job, memory);
        EXPECT_EQ(try_page(job, r.page, r.stream, option, tiff, rows), nullptr);
        EXPECT_EQ(job.status().ext_code(), r.code);
        EXPECT_STREQ(job.status().message(), r.text);
        tiff->destroy();
        memory->destroy();
    }
}

// The same 16-bit page accepted with PackBits in little endian, and a null engine refused.
TEST(WriteTIFF, SixteenBitPackBitsLittleEndianAndNullInput) {
    Job job;
    testing::TestPackBitsEncode packbits(job);
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 256);
    KEL_WriteTIFFStorage* tiff = KEL_WriteTIFFStorage::create(job, memory);
    const KEL_WriteTIFFOption option(job, 300, 300, &packbits, II);
    // Exactly the page: 4 x 2 samples of 2 bytes.
    const Bytes rows(16, 7);
    EXPECT_NE(try_page(job, {4, 2, 16, 1, KEL_ColorType::gray()}, KEL_EncodeType::raw(), option,
                       tiff, rows),
              nullptr);
    // Storage and option are the ones just accepted, so what changes is the engine alone.
    EXPECT_EQ(KEL_WriteTIFF(job).engine(nullptr, tiff, option), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_WriteTIFF::engine()");
    tiff->destroy();
    memory->destroy();
}

// A later page asking for the other byte order still has its 16-bit samples in the file's.
TEST(WriteTIFF, LaterPageSamplesFollowTheFileByteOrder) {
    // The first page makes the file big endian; the second asks for little endian and must be
    // overruled.
    std::vector<Page> pages{{3, 2, 16, 1, KEL_ColorType::gray(), Coder::none, MM},
                            {3, 2, 16, 1, KEL_ColorType::gray(), Coder::none, II}};
    const Bytes file = write_file(pages);
    ASSERT_EQ(file[0], 'M');
    const std::string path = testing::write_temp_file("mixed_order.tif", file);
    EXPECT_EQ(libtiff_verdict(path), "clean");
    EXPECT_EQ(pillow_pixels(path, pages[0], 0), "equal");
    // This is the page at stake: with samples left in the order it asked for, a value such as
    // 0x1234 would read back as 0x3412.
    EXPECT_EQ(pillow_pixels(path, pages[1], 1), "equal");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kel
