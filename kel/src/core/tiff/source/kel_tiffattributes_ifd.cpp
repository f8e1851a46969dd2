// The page's tag set read from and written to a directory, one accessor a tag.
#include <cstddef>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_tiffattributes.h"
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/source/kel_tifftagvaluegetter.h"
#include "kel/src/core/tiff/source/kel_tifftagvaluesetter.h"

namespace kel {

namespace {

// The TIFF field types the page's tags are written as.
enum FieldType : unsigned short {
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kUndefined = 7
};

using Rational = KEL_TIFFRational<unsigned int>;
using RationalVector = KEL_Vector<Rational>;

// Reads one tag into the fields of a page, each with a getter of its own.
class TagReader {
public:
    // Both arguments are kept as references, so the manager and the directory must outlive the
    // reader.
    TagReader(KEL_Manager& manager, const QVTIFF_ImageFileDirectory& directory)
        : manager_(manager), directory_(directory) {}

    template <class T>
    bool all(unsigned short tag, KEL_Vector<T>& out) {
        return KEL_TIFFTagValueGetter<T, KEL_Vector<T> >(manager_, directory_).get_values(tag, out);
    }
    // Rationals need a getter of their own. This overload is chosen over the template for a
    // RationalVector, so callers can use the same name for each kind of list.
    bool all(unsigned short tag, RationalVector& out) {
        return KEL_TIFFRationalGetter<unsigned int, Rational>(manager_, directory_)
            .get_values(tag, out);
    }
    bool text(unsigned short tag, KEL_BasicString<char>& out) {
        return KEL_TIFFAsciiGetter(manager_, directory_).get_values(tag, out);
    }

    // The first value, when the tag has one.
    template <class T>
    bool first(unsigned short tag, T& field) {
        // The whole tag is read into a temporary list and only its first value is used. An empty
        // list is a success that leaves the field alone, which is how the value set by clear()
        // survives for a tag without values. False is kept for a getter that failed.
        KEL_Vector<T> values(manager_);
        if (!all(tag, values)) return false;
        if (!values.empty()) field = values[0];
        return true;
    }
    bool first(unsigned short tag, Rational& field) {
        RationalVector values(manager_);
        if (!all(tag, values)) return false;
        if (!values.empty()) field = values[0];
        return true;
    }
    // Works as first() does, but through the enum getter, since the fields' enumeration types are
    // not among the plain value types that all() is used with.
    template <class E>
    bool first_enum(unsigned short tag, E& field) {
        KEL_Vector<E> values(manager_);
        if (!KEL_TIFFEnumGetter<E>(manager_, directory_).get_values(tag, values)) return false;
        if (!values.empty()) field = values[0];
        return true;
    }

    // Read as 16-bit values, then widened; a short vector keeps what fitted.
    bool extra_samples(unsigned short tag, KEL_Vector<KEL_TIFFAttributes::ExtraSample>& out) {
        KEL_Vector<unsigned short> values(manager_);
        if (!all(tag, values)) return false;
        out.resize(values.size());
        // The loop is bound by the size that out really reached and not by the number of values
        // read, so a resize that fell short cannot lead to a write past the end.
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<KEL_TIFFAttributes::ExtraSample>(values[i]);
        }
        return true;
    }

private:
    KEL_Manager& manager_;
    const QVTIFF_ImageFileDirectory& directory_;
};

// Adds tags to a directory, each with a setter of its own.
class TagWriter {
public:
    TagWriter(KEL_Manager& manager, QVTIFF_ImageFileDirectory& directory)
        : manager_(manager), directory_(directory) {}

    // The value goes out as a single LONG. No value is skipped here: whether a field is worth
    // writing is decided by the caller, attributes_to_ifd().
    bool put_long(unsigned short tag, unsigned int value) {
        return KEL_TIFFTagValueSetter<unsigned int>(manager_, directory_)
            .push_value(tag, kLong, value);
    }
    // Enumerations go as SHORT, their low 16 bits.
    bool put_short(unsigned short tag, unsigned int value) {
        // The cast keeps the low 16 bits. Compression 32946 passes unchanged, while a field
        // holding 0xFFFFFFFF would be written as 65535.
        return KEL_TIFFTagValueSetter<unsigned short>(manager_, directory_)
            .push_value(tag, kShort, static_cast<unsigned short>(value));
    }
    bool put_rational(unsigned short tag, const Rational& value) {
        return KEL_TIFFRationalSetter<unsigned int, Rational>(manager_, directory_)
            .push_value(tag, kRational, value);
    }

    // The containers and texts are written only when they hold something.
    bool put_shorts(unsigned short tag, const KEL_Vector<unsigned short>& values) {
        // An empty list returns true without touching the directory. In the && chain of
        // attributes_to_ifd() that means "nothing to write, go on", whereas false would end the
        // whole chain.
        return values.empty() || KEL_TIFFTagValueSetter<unsigned short>(manager_, directory_)
                                     .push_values(tag, kShort, values);
    }
    bool put_longs(unsigned short tag, const KEL_Vector<unsigned int>& values) {
        return values.empty() || KEL_TIFFTagValueSetter<unsigned int>(manager_, directory_)
                                     .push_values(tag, kLong, values);
    }
    // The bytes are written with type UNDEFINED, so they have no number format of their own. The
    // JPEG tables go this way.
    bool put_undefined(unsigned short tag, const KEL_Vector<unsigned char>& values) {
        return values.empty() || KEL_TIFFTagValueSetter<unsigned char>(manager_, directory_)
                                     .push_values(tag, kUndefined, values);
    }
    bool put_rationals(unsigned short tag, const RationalVector& values) {
        return values.empty() ||
               KEL_TIFFRationalSetter<unsigned int, Rational>(manager_, directory_)
                   .push_values(tag, kRational, values);
    }
    bool put_text(unsigned short tag, const KEL_BasicString<char>& text) {
        return text.empty() || KEL_TIFFAsciiSetter<unsigned char>(manager_, directory_)
                                   .push_values(tag, kAscii, text);
    }
    // The 16-bit copy that cannot be had whole keeps the values that fitted; none is none.
    bool put_extra_samples(unsigned short tag,
                           const KEL_Vector<KEL_TIFFAttributes::ExtraSample>& values) {
        KEL_Vector<unsigned short> shorts(manager_);
        // The loop below runs to the size that shorts reached. If the resize gave nothing,
        // put_shorts() sees an empty list and writes no tag.
        shorts.resize(values.size());
        for (std::size_t i = 0; i < shorts.size(); ++i) {
            shorts[i] = static_cast<unsigned short>(values[i]);
        }
        return put_shorts(tag, shorts);
    }

private:
    KEL_Manager& manager_;
    QVTIFF_ImageFileDirectory& directory_;
};

}  // namespace

// Fills the set from a directory that has already been loaded. A false result may leave it partly
// filled: the fields read before the failing tag keep their new values and the later ones keep
// what clear() gave them.
bool KEL_TIFFAttributes::attributes_from_ifd(const KEL_TIFFImageFileDirectory& ifd) {
    // Clearing comes before the readiness check and before any read. Fields whose tags have no
    // values therefore hold their defaults and nothing from a page read earlier, and a directory
    // that is not ready leaves a cleared set behind.
    clear();
    if (!ifd.is_ready()) return false;
    TagReader read(manager, ifd);
    // The && chain stops at the first getter that fails. Its order need not follow the tag
    // numbers, because each read looks its tag up by number and fills only its own field. A new
    // field needs an entry here and, if it is to be saved, one in attributes_to_ifd() at the place
    // its number demands.
    return read.first_enum(254, new_subfile_type) && read.first(256, image_width) &&
           read.first(257, image_length) && read.all(258, bits_per_sample) &&
           read.first(277, samples_per_pixel) && read.first_enum(284, planar_configuration) &&
           read.first_enum(259, compression) && read.first_enum(274, orientation) &&
           read.first_enum(266, fill_order) && read.first_enum(531, ycbcr_positioning) &&
           read.all(530, ycbcr_subsampling) && read.first(282, x_resolution) &&
           read.first(283, y_resolution) && read.first_enum(296, resolution_unit) &&
           read.first_enum(292, t4_options) && read.first_enum(293, t6_options) &&
           read.first(278, rows_per_strip) && read.first(322, tile_width) &&
           read.first_enum(317, predictor) && read.extra_samples(338, extra_samples) &&
           read.all(273, strip_offsets) && read.all(279, strip_byte_counts) &&
           read.first(513, jpeg_interchange_format) &&
           read.first(514, jpeg_interchange_format_length) && read.all(347, jpeg_tables) &&
           read.first_enum(262, photometric_interpretation) && read.all(320, color_map) &&
           read.all(301, transfer_function) && read.all(318, white_point) &&
           read.all(319, primary_chromaticities) && read.all(529, ycbcr_coefficients) &&
           read.all(532, reference_black_white) && read.text(269, document_name) &&
           read.text(270, image_description) && read.text(271, make) && read.text(272, model) &&
           read.text(285, page_name) && read.text(305, software) && read.text(306, date_time) &&
           read.text(315, artist) && read.text(316, host_computer) && read.text(33432, copyright) &&
           read.all(330, sub_ifds);
}

// Tags 254, 274 and 296 are written for every page, so a fresh set gives a directory of exactly
// these three. The other fields are left out while they are empty or hold their unset or default
// value. The tile width (322) and the sub-directories (330) are read by attributes_from_ifd() but
// have no entry here, so they do not survive a read and a write.
bool KEL_TIFFAttributes::attributes_to_ifd(KEL_TIFFImageFileDirectory& ifd) const {
    if (!ifd.is_ready()) return false;
    // The writer adds straight to the caller's directory. When a later step fails, the tags added
    // before it stay there, so a directory from a failed call should not be saved.
    TagWriter put(manager, ifd);
    // Ascending tag numbers, as a directory must hold them.
    const bool basic =
        put.put_long(254, new_subfile_type) &&
        (image_width == 0 || put.put_long(256, image_width)) &&
        (image_length == 0 || put.put_long(257, image_length)) &&
        put.put_shorts(258, bits_per_sample) &&
        (compression == compression_unspecified || put.put_short(259, compression)) &&
        (photometric_interpretation == photometric_unspecified ||
         put.put_short(262, photometric_interpretation)) &&
        (fill_order == fill_order_unspecified || put.put_short(266, fill_order)) &&
        put.put_text(269, document_name) && put.put_text(270, image_description) &&
        put.put_text(271, make) && put.put_text(272, model) && put.put_longs(273, strip_offsets) &&
        put.put_short(274, orientation) &&
        (samples_per_pixel == 0 || put.put_short(277, samples_per_pixel)) &&
        (rows_per_strip == 0xFFFFFFFFu || put.put_long(278, rows_per_strip)) &&
        put.put_longs(279, strip_byte_counts) &&
        (x_resolution == XResolution_Unspecified || put.put_rational(282, x_resolution)) &&
        (y_resolution == YResolution_Unspecified || put.put_rational(283, y_resolution)) &&
        (planar_configuration == planar_chunky || put.put_short(284, planar_configuration)) &&
        put.put_text(285, page_name) &&
        (compression != compression_ccitt_t4 || put.put_long(292, t4_options)) &&
        (compression != compression_ccitt_t6 || put.put_long(293, t6_options)) &&
        put.put_short(296, resolution_unit) && put.put_shorts(301, transfer_function) &&
        put.put_text(305, software) && put.put_text(306, date_time) && put.put_text(315, artist) &&
        put.put_text(316, host_computer) && (predictor == 0 || put.put_short(317, predictor)) &&
        put.put_rationals(318, white_point) && put.put_rationals(319, primary_chromaticities) &&
        put.put_shorts(320, color_map) && put.put_extra_samples(338, extra_samples);
    // The chain is split here because the next tags depend on the compression. They still have to
    // be added between 338 and 529 to keep the numbers ascending.
    if (!basic) return false;
    // The tables go only with the newer JPEG compression. If they are empty, put_undefined()
    // succeeds without adding tag 347.
    if (compression == compression_jpeg && !put.put_undefined(347, jpeg_tables)) return false;
    // The old-style JPEG tags 512 to 514 are written as a group, even when offset and length are
    // 0. For other compressions they are dropped, whatever the fields hold.
    if (compression == compression_ojpeg) {
        // JPEGProc 1: the baseline process.
        const bool ojpeg = put.put_short(512, 1) && put.put_long(513, jpeg_interchange_format) &&
                           put.put_long(514, jpeg_interchange_format_length);
        if (!ojpeg) return false;
    }
    return put.put_rationals(529, ycbcr_coefficients) && put.put_shorts(530, ycbcr_subsampling) &&
           (ycbcr_positioning == ycbcr_centered || put.put_short(531, ycbcr_positioning)) &&
           put.put_rationals(532, reference_black_white) && put.put_text(33432, copyright);
}

}  // namespace kel
