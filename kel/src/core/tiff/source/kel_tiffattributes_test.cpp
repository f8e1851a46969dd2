// Page attributes: defaults, mappings, palettes, and round trips through files libtiff reads.
#include "kel/src/core/tiff/public/kel_tiffattributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "platform/testing/ShellCommand.h"

namespace kel {
namespace {

using testing::PageBuilder;
using A = KEL_TIFFAttributes;
using Bytes = std::vector<std::uint8_t>;
using Rational = KEL_TIFFRational<unsigned int>;

class AttributesTest : public ::testing::Test {
protected:
    // The tag must be present, since the result of get_tag() is used without a check. Tests that
    // expect a tag to be missing compare the pointer itself with null.
    std::uint32_t tag_value(const QVTIFF_ImageFileDirectory& directory, unsigned short tag) {
        unsigned int value = 0;
        directory.get_tag(tag)->get_values(&value, 1);
        return value;
    }

    // A page of 4 x 2 RGB pixels with most tags set; its strip lies at strip_offset.
    void fill_rgb_page(A& page, unsigned int strip_offset) {
        page.image_width = 4;
        page.image_length = 2;
        page.bits_per_sample.assign(3, 8);
        page.samples_per_pixel = 3;
        page.compression = A::compression_none;
        page.photometric_interpretation = A::photometric_rgb;
        page.orientation = A::orientation_top_left;
        page.fill_order = A::FillOrder{1};
        page.x_resolution = Rational(300, 1, true);
        page.y_resolution = Rational(150, 2, true);
        page.resolution_unit = A::resolution_unit_inch;
        page.rows_per_strip = 2;
        page.strip_offsets.assign(1, strip_offset);
        // 4 pixels of 3 bytes in 2 rows make 24 bytes. rows_per_strip equals the image length, so
        // one strip holds the whole page.
        page.strip_byte_counts.assign(1, 24);
        page.white_point.assign(2, Rational(3127, 10000, true));
        page.reference_black_white.assign(6, Rational(255, 1, true));
        page.software.assign("kel test");
        page.date_time.assign("2026:12:17 04:30:00");
        page.artist.assign("nobody");
        page.copyright.assign("none");
    }

    // Header, the strip at offset 8, then the directory: the bytes of a whole file.
    Bytes write_file(const A& page) {
        KEL_TIFFImageFileDirectory directory(manager_);
        EXPECT_TRUE(page.attributes_to_ifd(directory));
        KEL_ByteArrayOutputStorage* output = storages_.output(4096);
        // The array holds the 8-byte header and the 24 bytes of the strip, 32 in all. The header
        // says little-endian, 42 and a first directory at offset 32, which is where the array
        // ends. The pixels are the zeros that the initializer leaves.
        const unsigned char start[32] = {'I', 'I', 42, 0, 32, 0, 0, 0};
        EXPECT_EQ(output->write(start, 32), 32);
        // save() writes at the storage's current position. The 32 bytes above must therefore go
        // first, or the directory would not be where the header points.
        EXPECT_TRUE(directory.save(output, KEL_TIFFImageFileHeader::little_endian));
        Bytes file = storages_.written(output);
        // The bytes are cut or extended to the size that the storage itself reports, so the file
        // handed to tiffinfo has exactly that length.
        file.resize(static_cast<std::size_t>(output->size()));
        return file;
    }

    // The offset 32 repeats the layout of write_file(), and the two must change together. A skip
    // count of 0 loads the directory at that offset itself.
    bool read_file(const Bytes& file, A& page) {
        KEL_TIFFImageFileDirectory directory(manager_);
        return directory.load(storages_.input(file), 32, KEL_TIFFImageFileHeader::little_endian,
                              0) &&
               page.attributes_from_ifd(directory);
    }

    // What libtiff's tiffinfo says of the file; empty when it refuses it.
    std::string tiffinfo(const Bytes& file) {
        // The path is an array and not a pointer to a literal because mkstemp() replaces the six X
        // characters in place.
        char path[] = "/tmp/kel_tiffattributes_XXXXXX";
        const int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        std::FILE* out = fdopen(descriptor, "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        // Closing flushes the stream and closes the descriptor that fdopen() took over. It has to
        // happen before tiffinfo runs, or the tool could find a file that is still incomplete.
        std::fclose(out);
        const auto info = shell_test::runCommand("tiffinfo " + std::string(path),
                                                 shell_test::Capture::withStandardError);
        std::remove(path);
        // A non-zero status gives an empty string, so a search for any expected text fails when
        // the tool is missing or rejects the file.
        return info.status == 0 ? info.output : std::string();
    }

    // The order of these two members matters: storages_ is built from manager_, and as the later
    // member it is also destroyed first.
    testing::RecordingManager manager_;
    testing::ByteStorages storages_{manager_};
};

TEST_F(AttributesTest, AFreshSetIsUnspecifiedAndWritesOnlyItsThreeStandingTags) {
    A page(manager_);
    EXPECT_FALSE(page.is_specified());
    EXPECT_EQ(page.n_strips(), 1u);
    EXPECT_EQ(page.compression_to_encodetype(), KEL_EncodeType::raw());
    EXPECT_EQ(page.photometric_to_colortype(), KEL_ColorType::unknown());
    EXPECT_FALSE(page.subsampled());
    EXPECT_FALSE(page.is_ccitt());
    KEL_TIFFImageFileDirectory directory(manager_);
    ASSERT_TRUE(page.attributes_to_ifd(directory));
    const QVTIFF_ImageFileDirectory& tags = directory;
    // The count is checked along with the tags, so a field that starts to be written while still
    // unset makes this test fail.
    ASSERT_EQ(tags.n_tags(), 3);
    EXPECT_EQ(tags.get_tag_at(0)->tag(), 254);
    EXPECT_EQ(tags.get_tag_at(0)->type(), 4);
    EXPECT_EQ(tag_value(tags, 254), 0u);
    EXPECT_EQ(tags.get_tag_at(1)->tag(), 274);
    EXPECT_EQ(tag_value(tags, 274), 0u);
    EXPECT_EQ(tags.get_tag_at(2)->tag(), 296);
    EXPECT_EQ(tags.get_tag_at(2)->type(), 3);
    // The unset resolution unit is written as a SHORT, which keeps the low 16 bits of the field:
    // 65535.
    EXPECT_EQ(tag_value(tags, 296), 65535u);

    // The subfile type alone does not make a page specified, while the flag of a single resolution
    // does, even though its numbers were not set.
    page.new_subfile_type = A::NewSubfileType{1};
    EXPECT_FALSE(page.is_specified());
    page.x_resolution.specified = true;
    EXPECT_TRUE(page.is_specified());
}

TEST_F(AttributesTest, AssignmentCopiesEveryFieldAndKeepsTheTargetsManager) {
    // Two managers are needed to tell the cases apart: assignment keeps the target's manager,
    // while a copy takes over the source's.
    testing::RecordingManager other_job;
    A page(manager_);
    fill_rgb_page(page, 8);
    A assigned(other_job);
    assigned = page;
    EXPECT_EQ(&assigned.manager, &other_job);
    // The string member is checked too, because a container has its own manager and could have
    // taken over the source's during the assignment.
    EXPECT_EQ(&assigned.software.manager(), &other_job);
    EXPECT_TRUE(assigned == page);
    const A copied(page);
    EXPECT_EQ(&copied.manager, &manager_);
    EXPECT_TRUE(copied == page);
    assigned.clear();
    EXPECT_FALSE(assigned.is_specified());
    // clear() resets the values only. The manager is part of the object and not of the page, so it
    // stays.
    EXPECT_EQ(&assigned.manager, &other_job);
}

TEST_F(AttributesTest, StripCountsNeverDivideByZeroOrOverflow) {
    struct Case {
        std::uint32_t length;
        std::uint32_t rows;
        unsigned int strips;
    };
    // 100 rows in strips of 16 make 6 full strips and a rest, so 7. With length 0xFFFFFFFF and
    // 0x80000000 rows the answer is 2, but rounding up by adding rows - 1 in 32 bits would wrap to
    // 0x7FFFFFFE and give 0. Zero rows and zero length both count as one strip.
    const Case cases[] = {{100, 16, 7},   {100, 100, 1},
                          {100, 1000, 1}, {100, 0xFFFFFFFFu, 1},
                          {0, 16, 1},     {0xFFFFFFFFu, 0x80000000u, 2},
                          {100, 0, 1}};
    for (const Case& c : cases) {
        A page(manager_);
        page.image_length = c.length;
        page.rows_per_strip = c.rows;
        EXPECT_EQ(page.n_strips(), c.strips) << c.length << " / " << c.rows;
    }
}

TEST_F(AttributesTest, CompressionAndPhotometricMapOntoTheSharedDescriptors) {
    struct Encode {
        std::uint32_t compression;
        std::uint32_t t4;
        const KEL_EncodeType* type;
    };
    // Compression 3 appears twice because its result depends on the T4 options: 1 sets the
    // two-dimensional bit and 4 does not. The value 0 is a code without a mapping and differs from
    // the unset value, which a fresh page maps to raw().
    const Encode encodes[] = {{1, 0, KEL_EncodeType::raw()},
                              {2, 0, KEL_EncodeType::mh()},
                              {3, 1, KEL_EncodeType::mr()},
                              {3, 4, KEL_EncodeType::mh()},
                              {4, 0, KEL_EncodeType::mmr()},
                              {5, 0, KEL_EncodeType::lzw()},
                              {6, 0, KEL_EncodeType::jpeg()},
                              {7, 0, KEL_EncodeType::jpeg()},
                              {8, 0, KEL_EncodeType::flate()},
                              {32946, 0, KEL_EncodeType::flate()},
                              {9, 0, KEL_EncodeType::jbig()},
                              {10, 0, KEL_EncodeType::jbigcolor()},
                              {32773, 0, KEL_EncodeType::pack_bits()},
                              {0, 0, KEL_EncodeType::unknown()},
                              {34712, 0, KEL_EncodeType::unknown()}};
    for (const Encode& c : encodes) {
        A page(manager_);
        page.compression = A::Compression{c.compression};
        page.t4_options = A::T4Options{c.t4};
        EXPECT_EQ(page.compression_to_encodetype(), c.type) << c.compression << "/" << c.t4;
    }
    struct Color {
        std::uint32_t photometric;
        std::uint32_t compression;
        std::uint16_t samples;
        const KEL_ColorType* type;
    };
    // The sample count matters in some rows only: 5 gives cmy() for three samples and cmyk() for
    // four, and 9 with a single sample gives lstar(). The values 7 and 11 have no case of their
    // own and end at unknown().
    const Color colors[] = {
        {0, 1, 1, KEL_ColorType::gray_reverse()}, {1, 4, 1, KEL_ColorType::gray()},
        {1, 1, 1, KEL_ColorType::gray()},         {2, 1, 3, KEL_ColorType::s_rgb()},
        {3, 1, 1, KEL_ColorType::s_rgb()},        {4, 1, 1, KEL_ColorType::gray()},
        {5, 1, 3, KEL_ColorType::cmy()},          {5, 1, 4, KEL_ColorType::cmyk()},
        {6, 7, 3, KEL_ColorType::ycbcr()},        {8, 1, 3, KEL_ColorType::icc_lab()},
        {9, 1, 1, KEL_ColorType::lstar()},        {10, 1, 3, KEL_ColorType::itu_lab()},
        {7, 1, 1, KEL_ColorType::unknown()},      {11, 1, 1, KEL_ColorType::unknown()}};
    for (const Color& c : colors) {
        A page(manager_);
        page.photometric_interpretation = A::PhotometricInterpretation{c.photometric};
        page.compression = A::Compression{c.compression};
        page.samples_per_pixel = c.samples;
        EXPECT_EQ(page.photometric_to_colortype(), c.type) << c.photometric;
    }
}

TEST_F(AttributesTest, SubsampledOnlyForChromaPagesWithTwoFactorsNotBothOne) {
    struct Case {
        std::uint32_t photometric;
        std::vector<unsigned short> factors;
        bool subsampled;
    };
    // Factors of 2 and 1 count as subsampled, 1 and 1 do not, and a list with one factor or none
    // is not enough. An RGB page (2) is never subsampled, even with factors that would count for
    // photometric 6 or 10.
    const Case cases[] = {{6, {2, 1}, true},  {6, {1, 1}, false}, {6, {2}, false},
                          {2, {2, 1}, false}, {10, {2, 2}, true}, {6, {}, false}};
    for (const Case& c : cases) {
        A page(manager_);
        page.photometric_interpretation = A::PhotometricInterpretation{c.photometric};
        for (unsigned short factor : c.factors) page.ycbcr_subsampling.push_back(factor);
        EXPECT_EQ(page.subsampled(), c.subsampled) << c.photometric;
    }
}

TEST_F(AttributesTest, PaletteTakesAtMostTheEntriesASampleCanIndex) {
    struct Case {
        unsigned short bits;
        std::uint32_t entries;
    };
    // 40 bits is more than a shift of a 32-bit one can take: no limit, the map's 256 entries.
    for (const Case& c : {Case{8, 256}, Case{4, 16}, Case{1, 2}, Case{40, 256}, Case{16, 256}}) {
        SCOPED_TRACE(c.bits);
        A page(manager_);
        page.photometric_interpretation = A::photometric_palette;
        page.bits_per_sample.assign(1, c.bits);
        for (unsigned int i = 0; i < 768; ++i) {
            // A step of 85 puts 256 * 85 = 0x5500 between one plane and the next. The first entry
            // is thus 0x1234, 0x6734 and 0xBC34, with high bytes 0x12, 0x67 and 0xBC, and reading
            // from the wrong plane shows up. The cast lets the largest values wrap at 16 bits.
            page.color_map.push_back(static_cast<unsigned short>(i * 85 + 0x1234));
        }
        KEL_Header::KEL_Palette palette(manager_);
        ASSERT_TRUE(page.colormap_to_palette(palette));
        ASSERT_EQ(palette.entries, c.entries);
        EXPECT_EQ(palette.bits, 8);
        EXPECT_EQ(palette.channels, 3);
        const unsigned char* values = palette.values();
        const std::uint32_t last = c.entries - 1;
        EXPECT_EQ(values[0], page.color_map[0] >> 8);
        EXPECT_EQ(values[1], page.color_map[256] >> 8);
        EXPECT_EQ(values[2], page.color_map[512] >> 8);
        // The blue plane starts at 512 even when few entries are used. For 4-bit samples the last
        // entry is 15, so palette byte 47 must come from map value 527. Planes packed by the used
        // count would fail here.
        EXPECT_EQ(values[3 * last + 2], page.color_map[512 + last] >> 8);
    }
    // A colour map on a page that is not a palette page is no error: the call succeeds and the
    // palette stays empty.
    A rgb(manager_);
    rgb.color_map.assign(768, 1);
    KEL_Header::KEL_Palette palette(manager_);
    ASSERT_TRUE(rgb.colormap_to_palette(palette));
    EXPECT_TRUE(palette.is_empty());
}

TEST_F(AttributesTest, HeaderOfAPageWithAnExtraSampleHasUnknownColourAndAllSamples) {
    A page(manager_);
    fill_rgb_page(page, 8);
    page.samples_per_pixel = 4;
    page.bits_per_sample.assign(4, 8);
    // One extra sample is enough to make the colour type unknown. The header then reports 4
    // channels from samples_per_pixel, where an RGB type would have given 3.
    page.extra_samples.assign(1, A::ExtraSample{2});
    KEL_Header header(manager_);
    ASSERT_TRUE(page.attributes_to_header(header));
    EXPECT_EQ(header.color_type(), KEL_ColorType::unknown());
    EXPECT_EQ(header.channels, 4);
    EXPECT_EQ(header.width, 4u);
    EXPECT_EQ(header.bits, 8);
    EXPECT_TRUE(header.is_valid());
}

TEST_F(AttributesTest, AttributesGoThroughAFileLibtiffReadsAndComeBackEqual) {
    A page(manager_);
    fill_rgb_page(page, 8);
    const Bytes file = write_file(page);
    const std::string listing = tiffinfo(file);
    // tiffinfo reads the file independently of this code, so the listing would expose an error
    // that the writer and the reader here have in common.
    EXPECT_NE(listing.find("Image Width: 4 Image Length: 2"), std::string::npos) << listing;
    EXPECT_NE(listing.find("DateTime: 2026:12:17 04:30:00"), std::string::npos) << listing;

    A back(manager_);
    ASSERT_TRUE(read_file(file, back));
    EXPECT_TRUE(back.equal_to(page));
    EXPECT_TRUE(back == page);
    // The text has 19 characters in memory, but the tag counts 20 because an ASCII value in TIFF
    // includes its closing NUL. After a read the NUL must not remain in the string, or each round
    // trip would lengthen it.
    EXPECT_EQ(back.date_time.size(), 19u);
    KEL_TIFFImageFileDirectory directory(manager_);
    ASSERT_TRUE(back.attributes_to_ifd(directory));
    EXPECT_EQ(static_cast<QVTIFF_ImageFileDirectory&>(directory).get_tag(306)->count(), 20u);

    // The two changed fields separate the comparisons: equal_to() overlooks a different strip
    // offset and software name, while == does not. Only the recorded offset becomes 10, as
    // write_file() still puts the strip at 8, and reading the tags does not touch the pixels.
    A moved(page);
    moved.strip_offsets[0] = 10;
    moved.software.assign("another");
    A other(manager_);
    ASSERT_TRUE(read_file(write_file(moved), other));
    EXPECT_TRUE(other.equal_to(back));
    EXPECT_FALSE(other == back);
    EXPECT_TRUE(other != back);
    // Successful reads and writes must not leave an error in the manager, even when tags are
    // missing from the file.
    EXPECT_EQ(manager_.status().ext_code(), 0u);
}

TEST_F(AttributesTest, JpegTagsAreWrittenForTheirCompressionOnly) {
    struct Case {
        std::uint32_t compression;
        std::size_t tables;
        bool has_tables;
        bool has_interchange;
    };
    // The tables are filled for compressions 6 and 1 as well, to show that the compression decides
    // and not the field. For 7 with no tables the tag is left out.
    const Case cases[] = {
        {6, 4, false, true}, {7, 4, true, false}, {7, 0, false, false}, {1, 4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        A page(manager_);
        page.compression = A::Compression{c.compression};
        page.jpeg_tables.assign(c.tables, 0xFF);
        KEL_TIFFImageFileDirectory directory(manager_);
        ASSERT_TRUE(page.attributes_to_ifd(directory));
        const QVTIFF_ImageFileDirectory& tags = directory;
        EXPECT_EQ(tags.get_tag(347) != nullptr, c.has_tables);
        EXPECT_EQ(tags.get_tag(512) != nullptr, c.has_interchange);
        EXPECT_EQ(tags.get_tag(513) != nullptr, c.has_interchange);
        EXPECT_EQ(tags.get_tag(514) != nullptr, c.has_interchange);
        if (c.has_interchange) {
            EXPECT_EQ(tag_value(tags, 512), 1u);
            // The page never sets the interchange offset, so 0 shows that the tag is written even
            // for an unset field.
            EXPECT_EQ(tag_value(tags, 513), 0u);
        }
    }
}

TEST_F(AttributesTest, TileWidthAndSubIfdsAreReadButNeverWritten) {
    PageBuilder page = PageBuilder::gray8(2, 2);
    page.longs(322, {16}).longs(330, {100, 200});
    KEL_TIFFImageFileDirectory read(manager_);
    // build() and directory_offset() get the same argument, so that the offset belongs to the file
    // that was built.
    ASSERT_TRUE(read.load(storages_.input(page.build(4)), page.directory_offset(4),
                          KEL_TIFFImageFileHeader::little_endian, 0));
    A attributes(manager_);
    ASSERT_TRUE(attributes.attributes_from_ifd(read));
    EXPECT_EQ(attributes.tile_width, 16u);
    ASSERT_EQ(attributes.sub_ifds.size(), 2u);
    EXPECT_EQ(attributes.sub_ifds[1], 200u);
    KEL_TIFFImageFileDirectory written(manager_);
    ASSERT_TRUE(attributes.attributes_to_ifd(written));
    // The directory is viewed as a QVTIFF_ImageFileDirectory because its get_tag() takes just the
    // number and returns a pointer, which is null for a missing tag.
    const QVTIFF_ImageFileDirectory& tags = written;
    EXPECT_EQ(tags.get_tag(322), nullptr);
    EXPECT_EQ(tags.get_tag(330), nullptr);
    // Tag 256 is present, so the two null results above are not simply those of an empty
    // directory.
    EXPECT_NE(tags.get_tag(256), nullptr);
}

}  // namespace
}  // namespace kel
