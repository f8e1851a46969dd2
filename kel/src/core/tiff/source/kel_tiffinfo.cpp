/*
 * Loads the attributes of one TIFF page and turns them into checked image properties. Loading by
 * page number reads the header, follows the links between directories and passes the offset found
 * to the overload that takes one, which goes on to load_internal(). There the attributes are
 * copied, given defaults, validated and transferred to the image header, in that order, because
 * each step relies on values settled by the one before. total_pages() later follows the chain from
 * the loaded page, using the same record of visited offsets to stop at a loop.
 */
#include "kel/src/core/tiff/public/kel_tiffinfo.h"

#include <cfloat>
#include <cstdint>

#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/source/kel_tiffzerocounts.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

namespace {

// Reads the directory at one offset, none skipped.
class MyIFDLoader : public KEL_TIFFInfo::IFDLoader {
public:
    MyIFDLoader(KEL_TIFFImageFileDirectory& directory, KEL_InputStorage* storage,
                unsigned int offset, KEL_TIFFInfo::EndianType order)
        : IFDLoader(storage), directory_(directory), offset_(offset), order_(order) {}

    // The directory object is reused from one load to the next, so it is initialized before each
    // read.
    bool load() override {
        directory_.init();
        return directory_.load(storage(), offset_, order_, 0);
    }

private:
    // Borrowed from the KEL_TIFFInfo, which outlives this loader.
    KEL_TIFFImageFileDirectory& directory_;
    unsigned int offset_;
    KEL_TIFFInfo::EndianType order_;
};

// A zero denominator gives DBL_MAX instead of a division by zero. Dividing as doubles keeps
// fractions, so 3/2 gives 1.5.
double resolution_value(const KEL_TIFFRational<unsigned int>& value) {
    if (value.denominator == 0) return DBL_MAX;
    return static_cast<double>(value.numerator) / static_cast<double>(value.denominator);
}

}  // namespace

KEL_TIFFInfo::KEL_TIFFInfo(KEL_Manager& manager)
    : KEL_FormatInfo(manager),
      KEL_TIFFAttributes(manager),
      ifd_offset_validator_(manager),
      visited_offsets_(manager) {}

// directory_ is created by the first load that needs it and belongs to this object until here.
KEL_TIFFInfo::~KEL_TIFFInfo() { kel_destroy(directory_); }

KEL_TIFFInfo* KEL_TIFFInfo::create(KEL_Manager& manager) {
    return kel_construct<KEL_TIFFInfo>(manager);
}

// The caller passes its own __LINE__, since the macro used here would name this line for every
// report. It is const so that the const validators can report as well.
void KEL_TIFFInfo::record(unsigned int code, const char* text, unsigned int line) const {
    manager().status(code, text, __FILE__, line);
}

bool KEL_TIFFInfo::load_info(KEL_InputStorage* storage) { return load(storage, 0u); }

bool KEL_TIFFInfo::load(KEL_InputStorage* storage, unsigned int page) {
    if (storage == nullptr || storage->closed()) {
        record(KEL_ERROR_INVALID_PARAM, "KEL_TIFFInfo::load()", __LINE__);
        return false;
    }
    const long long start = storage->position();
    KEL_TIFFImageFileHeader header(manager());
    // The header read may already have moved the storage, so a failure puts it back where the
    // caller had it.
    if (!header.load(storage)) {
        storage->move_from_begin(start);
        return false;
    }
    unsigned int offset = header.first_ifd_offset();
    const EndianType order = header.endian();
    reset_ifd_offset_validator();
    // The result can be ignored because the record was just cleared. The call is needed to enter
    // the first directory, so that a link back to it is noticed.
    validate_ifd_offset(offset);
    KEL_TIFFImageFileDirectory walker(manager());
    // Each round moves one directory on: page 0 needs no round, and page 2 needs two to reach the
    // third directory.
    for (unsigned int k = 0; k < page; ++k) {
        offset = walker.skip(storage, offset, order);
        // 0 comes back both at the end of the chain and after a failed skip(). Either way the
        // requested page cannot be reached.
        if (offset == 0) {
            record(KEL_ERROR_INVALID_PARAM, "KEL_TIFFInfo::load()", __LINE__);
            return false;
        }
        // With directories at 8 and 200 that link to each other, asking for page 2 leads back to
        // 8, which is already recorded, and the load is refused instead of circling.
        if (!validate_ifd_offset(offset)) {
            record(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_TIFFInfo::load()", __LINE__);
            storage->move_from_begin(start);
            return false;
        }
    }
    if (load(storage, offset, order)) return true;
    storage->move_from_begin(start);
    return false;
}

bool KEL_TIFFInfo::load(KEL_InputStorage* storage, unsigned int ifd_offset, EndianType order) {
    if (directory_ == nullptr) {
        directory_ = KEL_TIFFImageFileDirectory::create(manager());
        if (directory_ == nullptr) return false;
    }
    // The loader lives on the stack for this one call and fills directory_, which is where
    // load_internal() takes the attributes from.
    MyIFDLoader loader(*directory_, storage, ifd_offset, order);
    return load_internal(loader);
}

bool KEL_TIFFInfo::load_internal(IFDLoader& loader) {
    // Cleared first, so a failure further down does not leave the object marked as loaded from an
    // earlier call.
    loaded(false);
    KEL_InputStorage* storage = loader.storage();
    if (storage == nullptr || storage->closed()) {
        record(KEL_ERROR_INVALID_PARAM, "KEL_TIFFInfo::load_internal()", __LINE__);
        return false;
    }
    // Set before validation because warn_lacking_data() needs the storage size. total_pages()
    // returns to the same storage later.
    storage_ = storage;
    // 0 means not counted yet and discards the count from an earlier load.
    page_count_ = 0;
    next_ifd_offset_ = 0;
    const long long start = storage->position();
    // The attributes are read from directory_, not from the loader, so a loader of another kind
    // must fill that same object.
    bool read = loader.load() && directory_ != nullptr;
    if (read) {
        next_ifd_offset_ = directory_->next_ifd_offset();
        endian_ = directory_->endian();
        // The chain stops at the first failure. Validation may still repair attributes, so the
        // image header is filled last, from the final values.
        read = attributes_from_ifd(*directory_) && set_default() && validate() &&
               attributes_to_header(static_cast<KEL_Header&>(*this));
    }
    // The storage goes back to its starting position, but attributes already copied stay as they
    // are. loaded() remains false to mark them as unusable.
    if (!read) {
        storage->move_from_begin(start);
        return false;
    }
    // set_default() has already turned an unspecified unit into inches, so such a file gets its
    // resolution in dpi.
    resolution().set(resolution_value(x_resolution), resolution_value(y_resolution),
                     res_unit_to_kel_unit());
    loaded(true);
    return true;
}

unsigned int KEL_TIFFInfo::total_pages() {
    if (!loaded() || !is_valid()) return 0;
    // A finished count is at least 1, so 0 can stand for not counted yet. The cache also matters
    // for correctness: a second walk would find its offsets already recorded as visited.
    if (page_count_ != 0) return page_count_;
    if (storage_ == nullptr || storage_->closed()) {
        record(KEL_ERROR_INVALID_OPERATION,
               "KEL_TIFFInfo::total_pages() - input storage is already closed.", __LINE__);
        return 0;
    }
    // The walk moves the storage, and the position is restored afterwards so that counting does
    // not disturb a reader.
    const long long start = storage_->position();
    // The loaded page counts as 1 and each directory linked after it adds one. With the first of
    // three directories loaded, two rounds give 3.
    unsigned int count = 1;
    unsigned int offset = next_ifd_offset_;
    KEL_TIFFImageFileDirectory walker(manager());
    while (offset != 0) {
        // A repeated offset ends the walk with a warning, and the count so far is kept. If the
        // first page at 8 links to 100 and that links back to 8, the result is 2.
        if (!validate_ifd_offset(offset)) {
            record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::total_pages()", __LINE__);
            break;
        }
        // A failed skip() returns 0 and so ends the loop just like the last directory.
        offset = walker.skip(storage_, offset, endian_);
        ++count;
    }
    storage_->move_from_begin(start);
    page_count_ = count;
    return count;
}

// Both containers hold the same offsets and have to be cleared together.
void KEL_TIFFInfo::reset_ifd_offset_validator() {
    ifd_offset_validator_.clear();
    visited_offsets_.clear();
}

// Returns false for an offset already visited, and also when either container fails to take a new
// one, so callers stop in both cases.
bool KEL_TIFFInfo::validate_ifd_offset(unsigned int offset) {
    if (visited_offsets_.contains(offset)) return false;
    return ifd_offset_validator_.push_back(offset) && visited_offsets_.insert(offset);
}

KEL_ResolutionInfo::Unit KEL_TIFFInfo::res_unit_to_kel_unit() const {
    switch (resolution_unit) {
        case resolution_unit_inch:
            return KEL_ResolutionInfo::dpi;
        case resolution_unit_centimeter:
            return KEL_ResolutionInfo::dpcm;
        default:
            return KEL_ResolutionInfo::unit_none;
    }
}

// The qualified call selects the attribute comparison of the base class. Unqualified, the name
// would find this function again and recurse without end.
bool KEL_TIFFInfo::equal_to(const KEL_TIFFInfo& other) const {
    return static_cast<const KEL_Header&>(*this) == static_cast<const KEL_Header&>(other) &&
           KEL_TIFFAttributes::equal_to(other);
}

// ---- defaults and validation ----

bool KEL_TIFFInfo::set_default() {
    // Must come before the BitsPerSample default, which takes its length from this value.
    if (samples_per_pixel == 0) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::set_default() - SamplesPerPixel is 0.",
               __LINE__);
        samples_per_pixel = 1;
    }
    // A missing BitsPerSample means one bit for each sample, so three samples give 1, 1, 1.
    if (bits_per_sample.empty() && !bits_per_sample.assign(samples_per_pixel, 1)) {
        record(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFInfo::set_default()", __LINE__);
        return false;
    }
    if (orientation == orientation_unspecified) orientation = orientation_top_left;
    if (resolution_unit == resolution_unit_unspecified) resolution_unit = resolution_unit_inch;
    // 0xFFFFFFFF is the TIFF default and means that the whole image is one strip.
    if (rows_per_strip == 0xFFFFFFFFu) rows_per_strip = image_length;
    // Picks an interpretation from the number of samples: 4 gives separated, 3 gives RGB, and
    // other counts give min-is-white. It is a guess, hence the warning.
    if (photometric_interpretation == photometric_unspecified) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::set_default()", __LINE__);
        photometric_interpretation = samples_per_pixel == 4   ? photometric_separated
                                     : samples_per_pixel == 3 ? photometric_rgb
                                                              : photometric_min_is_white;
    }
    return true;
}

// The order matters. The sample count must be settled before the planar and strip checks multiply
// or compare with it, and the strip check settles RowsPerStrip and StripByteCounts before the
// subsampling check reads them.
bool KEL_TIFFInfo::validate() {
    return validate_must_tags() && validate_colormap() && validate_samples_per_pixel() &&
           validate_planar_configuration() && validate_strip() && validate_subsampling() &&
           validate_compression();
}

// Zero dimensions or an unknown interpretation stop the load, while a missing resolution is just a
// warning. Later checks rely on image_length not being 0.
bool KEL_TIFFInfo::validate_must_tags() const {
    if (image_width == 0 || image_length == 0 ||
        photometric_interpretation == photometric_unspecified) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - some MUST tags(ImageWidth, ImageLength, "
               "PhotometricInterpretation, etc.) don't exist.can't process any more!",
               __LINE__);
        return false;
    }
    if (x_resolution == XResolution_Unspecified) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - no XResolution.",
               __LINE__);
    }
    if (y_resolution == YResolution_Unspecified) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - no YResolution.",
               __LINE__);
    }
    return true;
}

bool KEL_TIFFInfo::validate_colormap() const {
    if (photometric_interpretation != photometric_palette) return true;
    if (color_map.empty()) {
        record(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - not found colormap.",
               __LINE__);
        return false;
    }
    // The color map holds three values per entry, so 768 values make 256 entries. Surplus entries
    // are tolerated with a warning.
    if (color_map.size() / 3 > palette_entry_limit()) {
        record(KEL_WARNING_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - too many entries of colormap.", __LINE__);
    }
    return true;
}

// Reconciles SamplesPerPixel, BitsPerSample and ExtraSamples. Too few samples for the color type
// is an error, and other mismatches are repaired with a warning so that all three agree at the
// end.
bool KEL_TIFFInfo::validate_samples_per_pixel() {
    const std::size_t base = photometric_interpretation == photometric_palette
                                 ? 1
                                 : photometric_to_colortype()->channels();
    const std::size_t expected = base + extra_samples.size();
    if (samples_per_pixel < base) {
        record(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - invalid SamplesPerPixel.",
               __LINE__);
        return false;
    }
    if (samples_per_pixel > expected) {
        record(KEL_WARNING_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid SamplesPerPixel or ExtraSample.", __LINE__);
        // BitsPerSample settles the conflict. With three color channels, no extra samples and
        // SamplesPerPixel 4, three bit depths lower the count to 3. Four bit depths keep it at 4,
        // and the fourth is entered as an extra sample below.
        if (bits_per_sample.size() == expected) {
            samples_per_pixel = static_cast<std::uint16_t>(expected);
        }
    }
    if (samples_per_pixel != bits_per_sample.size()) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - invalid BitsPerSample.",
               __LINE__);
        const unsigned short first = first_bits_per_sample();
        // Missing depths are filled with the first one, so a single 8 with three samples becomes
        // 8, 8, 8.
        if (!bits_per_sample.resize(samples_per_pixel, first)) return false;
    }
    if (samples_per_pixel != expected) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - invalid ExtraSamples",
               __LINE__);
        // The subtraction cannot wrap, because a count below base was refused above. The list may
        // shrink as well as grow: base 3 with two extras but four samples keeps one extra.
        return extra_samples.resize(samples_per_pixel - base, ExtraSample{0});
    }
    return true;
}

bool KEL_TIFFInfo::validate_planar_configuration() const {
    if (planar_configuration == planar_chunky) return true;
    if (planar_configuration != planar_separate) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid planar-configuration.", __LINE__);
        return false;
    }
    // These codecs are refused for two or more samples stored in separate planes. With one sample
    // there is just one plane, so the combination passes.
    const bool one_stream_codec = is_ccitt() || compression == compression_ojpeg ||
                                  compression == compression_jpeg ||
                                  compression == compression_jbig;
    if (samples_per_pixel >= 2 && one_stream_codec) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid combination of compression and "
               "planar-configuration.",
               __LINE__);
        return false;
    }
    return true;
}

bool KEL_TIFFInfo::validate_strip() {
    // A strip cannot have more rows than the image: 128 rows per strip on a 100-row image becomes
    // 100. Together with the zero case below, this leaves a value from 1 to image_length before
    // n_strips() is called.
    if (rows_per_strip > image_length) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - no RowsPerStrip.",
               __LINE__);
        rows_per_strip = image_length;
    }
    if (rows_per_strip == 0) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - RowsPerStrip is 0.",
               __LINE__);
        rows_per_strip = image_length;
    }
    std::uint64_t needed = n_strips();
    // Separate planes have their own strips, so 4 strips and 3 samples need 12 offsets. The
    // product is formed in 64 bits, and surplus offsets are accepted.
    if (planar_configuration == planar_separate) needed *= samples_per_pixel;
    if (strip_offsets.size() < needed) {
        record(KEL_ERROR_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - not enough # of strips.",
               __LINE__);
        return false;
    }
    if (strip_byte_counts.empty()) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - no StripByteCounts.",
               __LINE__);
        // Missing counts become zeros, one per offset, so that both arrays can be indexed alike.
        // The zero check below then warns as well.
        if (!strip_byte_counts.resize(strip_offsets.size(), 0)) return false;
    }
    if (kel_tiff_any_zero(strip_byte_counts)) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - a StripByteCount is 0.",
               __LINE__);
    }
    if (compression == compression_none || compression == compression_unspecified) {
        warn_lacking_data();
    }
    return true;
}

// Warns once for each strip that reaches past the end of the storage, but never fails the load.
void KEL_TIFFInfo::warn_lacking_data() {
    if (storage_ == nullptr) return;
    const auto size = static_cast<std::uint64_t>(storage_->size());
    // The two arrays may differ in length, and the shorter one bounds the loop so that neither is
    // read past its end.
    const std::size_t strips = strip_offsets.size() < strip_byte_counts.size()
                                   ? strip_offsets.size()
                                   : strip_byte_counts.size();
    const unsigned int* offsets = strip_offsets.data();
    const unsigned int* counts = strip_byte_counts.data();
    for (std::size_t i = 0; i < strips; ++i) {
        // In 64 bits: a strip whose end wraps past 4 GiB lacks data as well.
        if (std::uint64_t{offsets[i]} + counts[i] > size) {
            record(KEL_WARNING_INVALID_DATA, "KEL_TIFFInfo::validate() - lacking data.", __LINE__);
        }
    }
}

bool KEL_TIFFInfo::validate_subsampling() {
    // ICC Lab and ITU Lab images with three samples go through the same subsampling checks as
    // YCbCr.
    const bool lab3 = (photometric_interpretation == photometric_icclab ||
                       photometric_interpretation == photometric_itulab) &&
                      samples_per_pixel == 3;
    if (photometric_interpretation != photometric_ycbcr && !lab3) return true;
    // A single value is refused and an empty list gets defaults, so both factors exist when they
    // are read below.
    if (ycbcr_subsampling.size() == 1) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid size for YCbCrSubSampling.", __LINE__);
        return false;
    }
    if (ycbcr_subsampling.empty()) return default_subsampling();
    if (!subsampled() || compression_to_encodetype() == KEL_EncodeType::jpeg()) return true;
    const unsigned short horizontal = ycbcr_subsampling[0];
    const unsigned short vertical = ycbcr_subsampling[1];
    // The zero tests must come before the remainders, which would otherwise divide by zero. With
    // factors 2 and 2, a width of 101 is refused. The vertical factor is checked against the rows
    // of a strip, not the image height.
    if (horizontal == 0 || vertical == 0 || image_width % horizontal != 0 ||
        rows_per_strip % vertical != 0) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid width or height for subsampled image.",
               __LINE__);
        return false;
    }
    return true;
}

bool KEL_TIFFInfo::default_subsampling() {
    // An uncompressed first strip of three full samples a pixel is not subsampled.
    const bool full_samples =
        (compression == compression_none || compression == compression_unspecified) &&
        !strip_byte_counts.empty() &&
        strip_byte_counts[0] == std::uint64_t{image_width} * rows_per_strip * 3;
    if (full_samples) {
        record(KEL_WARNING_INVALID_ATTRIBUTE, "KEL_TIFFInfo::validate() - no YCbCrSubSampling.",
               __LINE__);
    }
    // A width of 100 with 10 rows per strip and a first count of 3000 bytes gives factors 1 and 1.
    // Other counts, including a zero filled in for a missing one, give the TIFF default of 2 and
    // 2.
    if (!ycbcr_subsampling.assign(2, full_samples ? 1 : 2)) {
        record(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFInfo::validate()", __LINE__);
        return false;
    }
    return true;
}

bool KEL_TIFFInfo::validate_compression() const {
    if (compression != compression_ojpeg && compression != compression_jpeg) return true;
    const unsigned short bits = first_bits_per_sample();
    // Baseline JPEG uses 8 bits per sample, and 12 is the other depth accepted here. Just the
    // first sample's depth is examined.
    if (bits != 8 && bits != 12) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - invalid BitsPerSample for JPEG.", __LINE__);
        return false;
    }
    if (compression != compression_ojpeg || strip_offsets.empty()) return true;
    // For old-style JPEG, the interchange data must not start after the first strip, or the load
    // is refused.
    if (jpeg_interchange_format > strip_offsets[0]) {
        record(KEL_ERROR_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - SOS exists before SOI (JPEG).sorry, now can't read in "
               "this case.",
               __LINE__);
        return false;
    }
    // With the interchange data at 100 and a length of 500, a first strip at 300 lies inside it,
    // while one at 600 or later gives this warning. The sum is formed in 64 bits so that a large
    // length cannot wrap.
    if (strip_offsets[0] >=
        std::uint64_t{jpeg_interchange_format} + jpeg_interchange_format_length) {
        record(KEL_WARNING_INVALID_ATTRIBUTE,
               "KEL_TIFFInfo::validate() - JPEGInterchangeFormatLength's value is not equal to "
               "the size of JPEG-Data(marker + code). maybe its's equal to size of markers "
               "before SOS. but no problem!",
               __LINE__);
    }
    return true;
}

}  // namespace kel
