/*
 * Holds the tag values of a TIFF page and answers questions derived from them, such as the number
 * of strips or whether the chroma is subsampled. Copying, clearing and comparing are written out
 * field by field, so a new field has to be added by hand to each list it belongs to. Two
 * comparisons of different strictness exist: equal_to() looks at the form of the image, while
 * operator!= also looks at file positions, JPEG tables and texts.
 */
#include "kel/src/core/tiff/public/kel_tiffattributes.h"

#include <algorithm>

namespace kel {

namespace {

// Sizes are compared first, because std::equal with three iterators would otherwise read past the
// end of a shorter b.
template <class T>
bool same(const KEL_Vector<T>& a, const KEL_Vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool same(const KEL_BasicString<char>& a, const KEL_BasicString<char>& b) { return a == b; }

// Fallback for plain values; vectors and strings pick the more specific overloads above, which
// lets the comparisons below use one spelling for all fields.
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}

}  // namespace

// The resting value of the resolutions, 0 over 1, against which is_specified() compares. It is a
// valid fraction, so the denominator is not 0.
const KEL_TIFFRational<unsigned int> KEL_TIFFAttributes::XResolution_Unspecified{0, 1, false};
const KEL_TIFFRational<unsigned int> KEL_TIFFAttributes::YResolution_Unspecified{0, 1, false};

// Containers and strings are given the manager here; the numeric fields are not listed and rely on
// the initial values in their declarations.
KEL_TIFFAttributes::KEL_TIFFAttributes(KEL_Manager& manager_ref)
    : bits_per_sample(manager_ref),
      ycbcr_subsampling(manager_ref),
      extra_samples(manager_ref),
      strip_offsets(manager_ref),
      strip_byte_counts(manager_ref),
      jpeg_tables(manager_ref),
      color_map(manager_ref),
      transfer_function(manager_ref),
      white_point(manager_ref),
      primary_chromaticities(manager_ref),
      ycbcr_coefficients(manager_ref),
      reference_black_white(manager_ref),
      image_description(manager_ref),
      make(manager_ref),
      model(manager_ref),
      document_name(manager_ref),
      page_name(manager_ref),
      software(manager_ref),
      date_time(manager_ref),
      artist(manager_ref),
      host_computer(manager_ref),
      copyright(manager_ref),
      sub_ifds(manager_ref),
      manager(manager_ref) {}

// Copies the values but not manager, so the target goes on using the one it was built with.
// clear() also works through this operator, so a field left out here would neither be copied nor
// reset.
KEL_TIFFAttributes& KEL_TIFFAttributes::operator=(const KEL_TIFFAttributes& other) {
    if (this == &other) return *this;
    new_subfile_type = other.new_subfile_type;
    image_width = other.image_width;
    image_length = other.image_length;
    bits_per_sample = other.bits_per_sample;
    samples_per_pixel = other.samples_per_pixel;
    planar_configuration = other.planar_configuration;
    compression = other.compression;
    orientation = other.orientation;
    fill_order = other.fill_order;
    ycbcr_positioning = other.ycbcr_positioning;
    ycbcr_subsampling = other.ycbcr_subsampling;
    x_resolution = other.x_resolution;
    y_resolution = other.y_resolution;
    resolution_unit = other.resolution_unit;
    t4_options = other.t4_options;
    t6_options = other.t6_options;
    rows_per_strip = other.rows_per_strip;
    tile_width = other.tile_width;
    extra_samples = other.extra_samples;
    predictor = other.predictor;
    strip_offsets = other.strip_offsets;
    strip_byte_counts = other.strip_byte_counts;
    jpeg_interchange_format = other.jpeg_interchange_format;
    jpeg_interchange_format_length = other.jpeg_interchange_format_length;
    jpeg_tables = other.jpeg_tables;
    photometric_interpretation = other.photometric_interpretation;
    color_map = other.color_map;
    transfer_function = other.transfer_function;
    white_point = other.white_point;
    primary_chromaticities = other.primary_chromaticities;
    ycbcr_coefficients = other.ycbcr_coefficients;
    reference_black_white = other.reference_black_white;
    image_description = other.image_description;
    make = other.make;
    model = other.model;
    document_name = other.document_name;
    page_name = other.page_name;
    software = other.software;
    date_time = other.date_time;
    artist = other.artist;
    host_computer = other.host_computer;
    copyright = other.copyright;
    sub_ifds = other.sub_ifds;
    return *this;
}

// Assigns a freshly built object, which puts the copied fields back to their initial values
// without a second list of defaults.
void KEL_TIFFAttributes::clear() { *this = KEL_TIFFAttributes(manager); }

// True as soon as one of the tested fields leaves its resting value. That value is not always 0:
// rows_per_strip rests at 0xFFFFFFFF and planar_configuration at planar_chunky, so a changed
// default must be changed here as well.
bool KEL_TIFFAttributes::is_specified() const {
    return image_width != 0 || image_length != 0 || !bits_per_sample.empty() ||
           samples_per_pixel != 0 || planar_configuration != planar_chunky ||
           compression != compression_unspecified || orientation != orientation_unspecified ||
           fill_order != fill_order_unspecified || ycbcr_positioning != ycbcr_centered ||
           !ycbcr_subsampling.empty() || x_resolution != XResolution_Unspecified ||
           y_resolution != YResolution_Unspecified ||
           resolution_unit != resolution_unit_unspecified || t4_options != 0 || t6_options != 0 ||
           rows_per_strip != 0xFFFFFFFFu || tile_width != 0 || !extra_samples.empty() ||
           predictor != 0 || !strip_offsets.empty() || !strip_byte_counts.empty() ||
           jpeg_interchange_format != 0 || jpeg_interchange_format_length != 0 ||
           !jpeg_tables.empty() || photometric_interpretation != photometric_unspecified ||
           !color_map.empty() || !transfer_function.empty() || !white_point.empty() ||
           !primary_chromaticities.empty() || !ycbcr_coefficients.empty() ||
           !reference_black_white.empty() || !date_time.empty() || !image_description.empty() ||
           !make.empty() || !model.empty() || !document_name.empty() || !page_name.empty() ||
           !software.empty() || !artist.empty() || !host_computer.empty() || !copyright.empty() ||
           !sub_ifds.empty();
}

// Compares the form of the image: size, sample layout, compression and colour data. Strip offsets,
// the JPEG stream position, JPEG tables, texts and child directories are left out, so the same
// kind of page stored elsewhere in a file still counts as equal. Strip byte counts do take part.
bool KEL_TIFFAttributes::equal_to(const KEL_TIFFAttributes& other) const {
    if (this == &other) return true;
    return same(new_subfile_type, other.new_subfile_type) && same(image_width, other.image_width) &&
           same(image_length, other.image_length) && same(bits_per_sample, other.bits_per_sample) &&
           same(samples_per_pixel, other.samples_per_pixel) &&
           same(planar_configuration, other.planar_configuration) &&
           same(compression, other.compression) && same(orientation, other.orientation) &&
           same(fill_order, other.fill_order) && same(ycbcr_positioning, other.ycbcr_positioning) &&
           same(ycbcr_subsampling, other.ycbcr_subsampling) &&
           same(x_resolution, other.x_resolution) && same(y_resolution, other.y_resolution) &&
           same(resolution_unit, other.resolution_unit) && same(t4_options, other.t4_options) &&
           same(t6_options, other.t6_options) && same(rows_per_strip, other.rows_per_strip) &&
           same(tile_width, other.tile_width) && same(extra_samples, other.extra_samples) &&
           same(predictor, other.predictor) && same(strip_byte_counts, other.strip_byte_counts) &&
           same(jpeg_interchange_format_length, other.jpeg_interchange_format_length) &&
           same(photometric_interpretation, other.photometric_interpretation) &&
           same(color_map, other.color_map) && same(transfer_function, other.transfer_function) &&
           same(white_point, other.white_point) &&
           same(primary_chromaticities, other.primary_chromaticities) &&
           same(ycbcr_coefficients, other.ycbcr_coefficients) &&
           same(reference_black_white, other.reference_black_white);
}

// Not the opposite of equal_to(): two pages that differ only in strip_offsets are unequal here,
// although equal_to() returns true for them.
bool KEL_TIFFAttributes::operator!=(const KEL_TIFFAttributes& other) const {
    if (this == &other) return false;
    // The fields that equal_to() passes over. Together the two lists decide inequality, so a new
    // field belongs in one of them.
    const bool same_places_and_texts =
        same(strip_offsets, other.strip_offsets) &&
        same(jpeg_interchange_format, other.jpeg_interchange_format) &&
        same(jpeg_tables, other.jpeg_tables) && same(image_description, other.image_description) &&
        same(make, other.make) && same(model, other.model) &&
        same(document_name, other.document_name) && same(page_name, other.page_name) &&
        same(software, other.software) && same(date_time, other.date_time) &&
        same(artist, other.artist) && same(host_computer, other.host_computer) &&
        same(copyright, other.copyright) && same(sub_ifds, other.sub_ifds);
    // The cheaper answer comes first; equal_to() runs only if the positions and texts agree.
    return !same_places_and_texts || !equal_to(other);
}

unsigned int KEL_TIFFAttributes::n_strips() const {
    // RowsPerStrip 0 is never meant; one strip rather than a division by zero.
    if (rows_per_strip == 0xFFFFFFFFu || image_length == 0 || rows_per_strip == 0) return 1;
    // Widened to 64 bits so that the rounding sum below cannot wrap when rows_per_strip is close
    // to the 32-bit limit.
    const std::uint64_t rows = rows_per_strip;
    // Rounds up so that a partial last strip counts: 10 rows in strips of 4 give (10 + 3) / 4 = 3.
    // The planar configuration is not considered, so this is the count for one plane.
    return static_cast<unsigned int>((image_length + rows - 1) / rows);
}

bool KEL_TIFFAttributes::is_ccitt() const {
    return compression == compression_ccitt_rle || compression == compression_ccitt_t4 ||
           compression == compression_ccitt_t6;
}

// Needs a colour space with separate chroma and both factors present. Factors 2 and 1 count as
// subsampled, 1 and 1 do not, and a page without the factors is taken as not subsampled.
bool KEL_TIFFAttributes::subsampled() const {
    const bool chroma = photometric_interpretation == photometric_ycbcr ||
                        photometric_interpretation == photometric_icclab ||
                        photometric_interpretation == photometric_itulab;
    return chroma && ycbcr_subsampling.size() >= 2 &&
           !(ycbcr_subsampling[0] == 1 && ycbcr_subsampling[1] == 1);
}

// The number of values an index of this depth can take: 16 for 4 bits, 256 for 8. Only the depth
// of the first sample is used.
std::uint64_t KEL_TIFFAttributes::palette_entry_limit() const {
    const std::uint16_t bits = first_bits_per_sample();
    // From 32 bits up the result is in effect no limit, which also keeps the shift below the
    // 64-bit width, where it would be undefined.
    if (bits >= 32) return UINT64_MAX;
    return std::uint64_t{1} << bits;
}

}  // namespace kel
