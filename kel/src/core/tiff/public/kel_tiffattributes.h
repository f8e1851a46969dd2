/*
 * Holds the tags of one TIFF page in plain fields and converts them to and from a file directory,
 * and onwards to the library's header, colour type, encode type and palette. A page being read
 * goes from attributes_from_ifd through these fields to attributes_to_header; attributes_to_ifd is
 * the way back for writing. The fields are public and unguarded, so code that fills them has to
 * keep related ones in step.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/tiff/public/kel_tiffrational.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_TIFFImageFileDirectory;

// The tag set of one TIFF page, one field per tag the TIFF operations use, each defaulting to
// "not specified". Enumerations hold the code as the file stores it, named or not.
class KEL_TIFFAttributes {
public:
    // An enumeration without enumerators still holds any 32-bit code, because its underlying type
    // is fixed.
    enum NewSubfileType : std::uint32_t {};
    enum PlanarConfiguration : std::uint32_t { planar_chunky = 1, planar_separate = 2 };
    enum Compression : std::uint32_t {
        compression_none = 1,
        compression_ccitt_rle = 2,
        compression_ccitt_t4 = 3,
        compression_ccitt_t6 = 4,
        compression_lzw = 5,
        compression_ojpeg = 6,
        compression_jpeg = 7,
        compression_adobe_deflate = 8,
        compression_jbig = 9,
        compression_jbig_color = 10,
        compression_packbits = 32773,
        compression_deflate = 32946,
        compression_unspecified = 0xFFFFFFFFu,
    };
    enum Orientation : std::uint32_t { orientation_unspecified = 0, orientation_top_left = 1 };
    enum FillOrder : std::uint32_t { fill_order_unspecified = 0 };
    enum YCbCrPositioning : std::uint32_t { ycbcr_centered = 1 };
    enum ResolutionUnit : std::uint32_t {
        resolution_unit_inch = 2,
        resolution_unit_centimeter = 3,
        resolution_unit_unspecified = 0xFFFFFFFFu,
    };
    // A bit of a flag word, so test it with a mask: other option bits may be set beside it.
    enum T4Options : std::uint32_t { t4_two_dimensional = 1 };
    enum T6Options : std::uint32_t {};
    enum Predictor : std::uint32_t {};
    enum PhotometricInterpretation : std::uint32_t {
        photometric_min_is_white = 0,
        photometric_min_is_black = 1,
        photometric_rgb = 2,
        photometric_palette = 3,
        photometric_mask = 4,
        photometric_separated = 5,
        photometric_ycbcr = 6,
        photometric_cielab = 8,
        photometric_icclab = 9,
        photometric_itulab = 10,
        // Zero cannot mark a missing tag here, since it is the valid code for min-is-white.
        photometric_unspecified = 0xFFFFFFFFu,
    };
    enum ExtraSample : std::uint32_t {};

    static const KEL_TIFFRational<unsigned int> XResolution_Unspecified;
    static const KEL_TIFFRational<unsigned int> YResolution_Unspecified;

    explicit KEL_TIFFAttributes(KEL_Manager& manager_ref);
    // The copy shares the manager of other, unlike assignment, where the target keeps its own.
    KEL_TIFFAttributes(const KEL_TIFFAttributes& other) = default;
    // Copies every field; the target keeps its own manager. A container that cannot grow
    // records its error and stays shorter: compare with operator!= to know.
    KEL_TIFFAttributes& operator=(const KEL_TIFFAttributes& other);
    virtual ~KEL_TIFFAttributes() = default;

    void clear();
    bool attributes_from_ifd(const KEL_TIFFImageFileDirectory& ifd);
    bool attributes_to_ifd(KEL_TIFFImageFileDirectory& ifd) const;
    bool attributes_to_header(KEL_Header& header) const;

    const KEL_EncodeType* compression_to_encodetype() const;
    const KEL_ColorType* photometric_to_colortype() const;
    bool colormap_to_palette(KEL_Header::KEL_Palette& palette) const;

    unsigned int n_strips() const;
    bool is_specified() const;
    bool is_ccitt() const;
    bool subsampled() const;

    // Same image, wherever stored and whatever its texts.
    bool equal_to(const KEL_TIFFAttributes& other) const;
    // Defined through operator!=, so a new field has to be added to that comparison alone for both
    // operators to agree.
    bool operator==(const KEL_TIFFAttributes& other) const { return !(*this != other); }
    bool operator!=(const KEL_TIFFAttributes& other) const;

    NewSubfileType new_subfile_type{0};
    std::uint32_t image_width = 0;
    std::uint32_t image_length = 0;
    KEL_Vector<unsigned short> bits_per_sample;
    std::uint16_t samples_per_pixel = 0;
    PlanarConfiguration planar_configuration = planar_chunky;
    Compression compression = compression_unspecified;
    Orientation orientation = orientation_unspecified;
    FillOrder fill_order = fill_order_unspecified;
    YCbCrPositioning ycbcr_positioning = ycbcr_centered;
    // Horizontal factor first, then vertical: 2, 2 means four luma samples share one Cb and Cr
    // pair, a six-byte unit at 8 bits.
    KEL_Vector<unsigned short> ycbcr_subsampling;
    // Rationals compare term by term without reducing, and with their specified flag: 300/1
    // differs from 600/2.
    KEL_TIFFRational<unsigned int> x_resolution;
    KEL_TIFFRational<unsigned int> y_resolution;
    ResolutionUnit resolution_unit = resolution_unit_unspecified;
    T4Options t4_options{0};
    T6Options t6_options{0};
    // The largest 32-bit value puts the whole image in one strip, so it must not be used unclamped
    // in sums such as rows_per_strip + image_length - 1, which would wrap in 32 bits.
    std::uint32_t rows_per_strip = 0xFFFFFFFFu;
    // Zero means the page is stored in strips; KEL_TIFFInfo::is_tiled() relies on it.
    std::uint32_t tile_width = 0;
    KEL_Vector<ExtraSample> extra_samples;
    Predictor predictor{0};
    // Parallel to strip_byte_counts: one index names the same strip in both. With separate planes
    // the strips of a plane follow those of the one before, so at 10 strips per plane, plane 1
    // starts at index 10.
    KEL_Vector<unsigned int> strip_offsets;
    KEL_Vector<unsigned int> strip_byte_counts;
    std::uint32_t jpeg_interchange_format = 0;
    std::uint32_t jpeg_interchange_format_length = 0;
    KEL_Vector<unsigned char> jpeg_tables;
    PhotometricInterpretation photometric_interpretation = photometric_unspecified;
    // All reds, then all greens, then all blues: 8-bit samples need 3 x 256 = 768 values, with
    // entry i at i, 256 + i and 512 + i.
    KEL_Vector<unsigned short> color_map;
    KEL_Vector<unsigned short> transfer_function;
    KEL_Vector<KEL_TIFFRational<unsigned int> > white_point;
    KEL_Vector<KEL_TIFFRational<unsigned int> > primary_chromaticities;
    KEL_Vector<KEL_TIFFRational<unsigned int> > ycbcr_coefficients;
    KEL_Vector<KEL_TIFFRational<unsigned int> > reference_black_white;
    KEL_BasicString<char> image_description;
    KEL_BasicString<char> make;
    KEL_BasicString<char> model;
    KEL_BasicString<char> document_name;
    KEL_BasicString<char> page_name;
    KEL_BasicString<char> software;
    KEL_BasicString<char> date_time;
    KEL_BasicString<char> artist;
    KEL_BasicString<char> host_computer;
    KEL_BasicString<char> copyright;
    KEL_Vector<unsigned int> sub_ifds;
    // A reference cannot be rebound, so a defaulted assignment would be deleted and operator= has
    // to copy field by field; a new field needs a line there.
    KEL_Manager& manager;

protected:
    // 2 to the power of the first BitsPerSample value: the most palette entries a sample can
    // index. No limit from 32 bits on, where every 32-bit count fits.
    std::uint64_t palette_entry_limit() const;
    // Without BitsPerSample this gives 0 instead of reading an empty vector. Later values are
    // ignored: 8, 8, 8 gives 8.
    std::uint16_t first_bits_per_sample() const {
        return bits_per_sample.empty() ? 0 : bits_per_sample[0];
    }
};

}  // namespace kel
