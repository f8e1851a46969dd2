// The page attributes the writer option derives from a descriptor and an encode operation.

#include "kel/src/core/tiff/public/kel_writetiffoption.h"

#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::Job;

// The few header fields these tests vary, written as brace lists in the order width, height, bits,
// channels, colour: {5, 7, 8, 1, gray} is a page 5 wide and 7 high with one 8-bit channel.
struct Descriptor {
    std::uint32_t width, height;
    std::uint16_t bits, channels;
    const KEL_ColorType* colour;
};

// Fills only the fields of Descriptor; a palette, where a test needs one, is set on the header
// afterwards.
void describe(KEL_Header& header, const Descriptor& d) {
    header.width = d.width;
    header.height = d.height;
    header.bits = d.bits;
    header.channels = d.channels;
    header.color_type(d.colour);
}

// With no encode operation (nullptr) the page is uncompressed, scheme 1, and takes all its rows in
// one strip: a height of 7 gives rows_per_strip 7 and one strip offset. The two resolutions
// differ, 300 and 200, so mixing up the axes would show in y_resolution.
TEST(WriteTIFFOption, UncompressedGrayDefaults) {
    Job job;
    KEL_Header header(job);
    describe(header, {5, 7, 8, 1, KEL_ColorType::gray()});
    KEL_WriteTIFFOption option(job, 300, 200, nullptr, KEL_TIFFImageFileHeader::little_endian);
    ASSERT_TRUE(option.set_attributes(header));
    EXPECT_EQ(option.compression, 1u);
    EXPECT_EQ(option.photometric_interpretation, 1u);
    EXPECT_EQ(option.rows_per_strip, 7u);
    EXPECT_EQ(option.strip_offsets.size(), 1u);
    EXPECT_EQ(option.orientation, 1u);
    EXPECT_EQ(option.resolution_unit, 2u);
    EXPECT_EQ(option.y_resolution.numerator, 200u);
    EXPECT_TRUE(option.ycbcr_subsampling.empty());
}

// The CCITT flags a TIFF page can say, and those it cannot.
TEST(WriteTIFFOption, CcittFlagsMapToCompressionAndOptions) {
    // One combination of encoder flags and its expected outcome. The compression and t4 columns
    // are compared only when described is true; a refused combination is checked by its exact
    // status message in text instead, so the zeros in those rows mean nothing.
    struct Case {
        bool mmr, eol, end_marker, byte_aligned;
        bool described;
        unsigned int compression, t4;
        const char* text;
    } const cases[] = {
        {false, true, true, true, true, 3, 4, ""},
        {false, true, true, false, true, 3, 0, ""},
        {false, false, true, true, true, 2, 0, ""},
        {false, true, false, false, false, 0, 0,
         "KEL_WriteTIFFOption::attributes_from_option() - MHOtion, must rtc()==true"},
        {false, false, true, false, false, 0, 0,
         "KEL_WriteTIFFOption::attributes_from_option() - MH option's byte-aligned should be "
         "true."},
        {true, false, true, false, true, 4, 0, ""},
        {true, false, true, true, false, 0, 0,
         "KEL_WriteTIFFOption::attributes_from_option() - MMROtion, must (byte_aligned()==false) "
         "&& (eofb()==true)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh job for each case keeps the error of a refused combination out of the cases that
        // follow.
        Job job;
        KEL_Header header(job);
        // The reversed gray type is what makes the accepted cases expect photometric
        // interpretation 0, where the plain gray page above expects 1.
        describe(header, {16, 4, 1, 1, KEL_ColorType::gray_reverse()});
        KEL_EncodeMHOption mh_flags(job);
        mh_flags.eol_codes = c.eol;
        mh_flags.end_marker = c.end_marker;
        mh_flags.byte_aligned = c.byte_aligned;
        KEL_EncodeMMROption mmr_flags(job);
        mmr_flags.end_marker = c.end_marker;
        mmr_flags.byte_aligned = c.byte_aligned;
        // Both encoders are built for each case, but only the one picked by c.mmr reaches the
        // option. The eol column has no effect in the MMR rows, because mmr_flags does not take
        // it.
        KEL_EncodeMH mh(job, mh_flags);
        KEL_EncodeMMR mmr(job, mmr_flags);
        // The cast gives both arms of the conditional the type KEL_Encode*; pointers to the two
        // encoder classes would not convert to each other.
        KEL_WriteTIFFOption option(job, 300, 300, c.mmr ? static_cast<KEL_Encode*>(&mmr) : &mh,
                                   KEL_TIFFImageFileHeader::little_endian);
        EXPECT_EQ(option.set_attributes(header), c.described);
        if (c.described) {
            EXPECT_EQ(option.compression, c.compression);
            EXPECT_EQ(option.t4_options, c.t4);
            EXPECT_EQ(option.photometric_interpretation, 0u);
        } else {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
            EXPECT_STREQ(job.status().message(), c.text);
        }
    }
}

// Three pages share one job: YCbCr through JPEG, the same YCbCr header uncompressed, and gray
// through JPEG under scheme 6. The subsampling comes from the encoder when there is one, so 4:2:0
// gives the pair 2, 2.
TEST(WriteTIFFOption, JpegSubsamplingAndSchemes) {
    Job job;
    KEL_Header ycbcr(job);
    describe(ycbcr, {16, 16, 8, 3, KEL_ColorType::ycbcr()});
    KEL_EncodeJPEG jpeg(job, KEL_EncodeJPEGOption(job, 75, KEL_JPEGTypes::sampling_420));
    KEL_WriteTIFFOption option(job, 300, 300, &jpeg, KEL_TIFFImageFileHeader::little_endian);
    ASSERT_TRUE(option.set_attributes(ycbcr));
    EXPECT_EQ(option.compression, 7u);
    EXPECT_EQ(option.photometric_interpretation, 6u);
    ASSERT_EQ(option.ycbcr_subsampling.size(), 2u);
    EXPECT_EQ(option.ycbcr_subsampling[0], 2u);
    EXPECT_EQ(option.ycbcr_subsampling[1], 2u);

    // Without an encoder nothing is subsampled, yet the YCbCr page still carries the pair, now
    // starting with 1.
    KEL_WriteTIFFOption plain(job, 300, 300, nullptr, KEL_TIFFImageFileHeader::little_endian);
    ASSERT_TRUE(plain.set_attributes(ycbcr));
    ASSERT_EQ(plain.ycbcr_subsampling.size(), 2u);
    EXPECT_EQ(plain.ycbcr_subsampling[0], 1u);

    KEL_Header gray(job);
    describe(gray, {16, 16, 8, 1, KEL_ColorType::gray()});
    KEL_WriteTIFFOption old(job, 300, 300, &jpeg, KEL_TIFFImageFileHeader::little_endian);
    // Both fields are set before set_attributes, which reads the scheme from jpeg_compression and
    // replaces the requested strip height: 4 rows become 16, the whole page.
    old.jpeg_compression = 6;
    old.rows_per_strip = 4;
    ASSERT_TRUE(old.set_attributes(gray));
    EXPECT_EQ(old.compression, 6u);
    EXPECT_EQ(old.rows_per_strip, 16u);
    EXPECT_TRUE(old.ycbcr_subsampling.empty());
}

// The palette becomes the ColorMap; entries past 2^bits cannot be indexed and are left out.
TEST(WriteTIFFOption, PaletteBecomesColorMap) {
    // The map holds three planes of 2^bits values, so 8 bits give 3 * 256 = 768 and 1 bit gives 3
    // * 2 = 6. The second case supplies three colours, of which a 1-bit sample can reach only the
    // first two.
    struct Case {
        std::uint16_t bits;
        std::vector<unsigned char> entries;
        std::size_t map_size;
    } const cases[] = {
        {8, {255, 0, 16, 1, 2, 3}, 768},
        {1, {255, 0, 16, 1, 2, 3, 9, 9, 9}, 6},
    };
    for (const Case& c : cases) {
        Job job;
        KEL_Header header(job);
        describe(header, {4, 4, c.bits, 1, KEL_ColorType::s_rgb()});
        KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = static_cast<std::uint32_t>(c.entries.size() / 3);
        ASSERT_TRUE(palette.value(c.entries.data(), static_cast<unsigned int>(c.entries.size())));
        ASSERT_TRUE(header.palette(palette));
        KEL_WriteTIFFOption option(job, 300, 300, nullptr, KEL_TIFFImageFileHeader::little_endian);
        ASSERT_TRUE(option.set_attributes(header));
        EXPECT_EQ(option.photometric_interpretation, 3u);
        ASSERT_EQ(option.color_map.size(), c.map_size);
        const std::size_t n = c.map_size / 3;
        // Slots without a palette entry are expected to be zero: the 8-bit case fills 2 of the 256
        // in each plane.
        std::vector<unsigned short> want(c.map_size, 0);
        // The palette is interleaved by colour while the map is planar, all reds, then greens,
        // then blues. With n = 2, entry 1 (1, 2, 3) lands at indexes 1, 3 and 5 as 257, 514 and
        // 771. Multiplying by 257 stretches 8 bits to 16, so 255 becomes 65535.
        for (std::size_t i = 0; i < 2; ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                want[k * n + i] = static_cast<unsigned short>(c.entries[3 * i + k] * 257);
            }
        }
        EXPECT_EQ(std::vector<unsigned short>(option.color_map.begin(), option.color_map.end()),
                  want);
    }
}

}  // namespace
}  // namespace kel
