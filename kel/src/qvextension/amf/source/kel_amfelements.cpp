/*
 * Writes and reads the elements of an AMF stream as 32-bit words: a header, object records with
 * optional data padded to four bytes, and a trailer that ends the run of objects. Elements check
 * their fields with is_valid() before dumping and after restoring, and report failures through the
 * manager's status. Image data is restored as a lazy engine over part of the storage, while
 * palettes and dictionaries are copied into a buffer. An object's data length is known only after
 * its data is written, so dumping goes back to patch the record and needs a storage that can seek.
 */
#include "kel/src/qvextension/amf/public/kel_amfelements.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/io/public/kel_asynchronizedinput.h"
#include "kel/src/framework/io/public/kel_boundedinput.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "kel/src/qvextension/amf/public/kel_amfwords.h"

namespace kel {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr unsigned kRecordWords = KEL_AMFObject::record_words;

// The tolerance is absolute, not relative to the size of the values. NaN fails the comparison and
// therefore does not count as zero.
bool near_zero(float v) { return std::fabs(v) <= kEpsilon; }

bool usable(const KEL_InputStorage* storage) { return storage != nullptr && !storage->closed(); }
bool usable(const KEL_OutputStorage* storage) { return storage != nullptr && !storage->closed(); }

// Half away from zero, held to the 32-bit range.
std::int32_t rounded(float v) {
    // Adding the half in double keeps it exact for large floats, and the cast below then
    // truncates: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    const double r = v < 0 ? static_cast<double>(v) - 0.5 : static_cast<double>(v) + 0.5;
    // Written as a negated comparison so that NaN also lands here instead of reaching the cast,
    // which would be undefined for it.
    if (!(r > -2147483648.0)) {
        return INT32_MIN;
    }
    return r >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(r);
}

// Bytes left from the position on.
long long remaining(const KEL_InputStorage* storage) {
    return storage->size() - storage->position();
}

// Negative angles and full turns pass as well: -90 and 450 both leave remainder 0.
bool multiple_of_90(std::int32_t rotation) { return rotation % 90 == 0; }

// The checks and the write shared by the fixed-size elements.
bool dump_element(const KEL_AMFElement& element, KEL_OutputStorage* storage,
                  const std::uint32_t* words, unsigned count, const char* name) {
    // The first failing check decides the code, and validity is tested before the write, so an
    // invalid element puts nothing into the storage.
    unsigned int code = KEL_SUCCESS;
    if (!usable(storage)) {
        code = KEL_ERROR_INVALID_PARAM;
    } else if (!element.is_valid()) {
        code = KEL_ERROR_INVALID_ATTRIBUTE;
    } else if (!kel_amf_write_words(storage, words, count)) {
        code = KEL_ERROR_IO_ERROR;
    }
    if (code != KEL_SUCCESS) {
        element.manager().status(code, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// Sends the code to a color type and back. A code that kel_colortype() does not know becomes
// unknown(), matches no entry on the way back and comes out as no_color_space, which this test
// takes to be 0. Indexed is rejected in the same way.
bool non_indexed(std::uint32_t cs) {
    return KEL_AMFDef::amf_colorspace(
               KEL_AMFDef::kel_colortype(static_cast<KEL_AMFDef::ColorSpace>(cs))) != 0;
}

bool any_color_space(std::uint32_t cs) { return non_indexed(cs) || cs == KEL_AMFDef::indexed; }

bool in(std::uint32_t value, std::initializer_list<std::uint32_t> set) {
    for (std::uint32_t v : set) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

// Compressions of image data: 8-bit layers, and 1-bit layers and masks.
bool eight_bit_compression(std::uint32_t c) {
    // Reserved codes pass in addition to the listed ones, so a valid record may carry a
    // compression for which kel_encodetype() has only unknown().
    return in(c, {1, 300, 1000, 1300}) || KEL_AMFDef::is_reserved(c);
}
bool one_bit_compression(std::uint32_t c) {
    return in(c, {1, 100, 110, 111, 120, 1000}) || KEL_AMFDef::is_reserved(c);
}

unsigned palette_channels(std::uint32_t cs) {
    switch (cs) {
        case KEL_AMFDef::gray:
        case KEL_AMFDef::gray_reverse:
            return 1;
        case KEL_AMFDef::cmyk:
            return 4;
        // Covers s_rgb, icc_lab and ycbcr. The function cannot tell an unknown code from these, so
        // is_valid_palette() tests non_indexed() before it relies on this count.
        default:
            return 3;
    }
}

}  // namespace

// ---- header ---------------------------------------------------------------------------------

bool KEL_AMFHeader::is_valid() const {
    return version == current_version && x_resolution != 0 && y_resolution != 0 && width != 0 &&
           height != 0 && multiple_of_90(rotation);
}

bool KEL_AMFHeader::dump(KEL_OutputStorage* storage) const {
    // Eight words, 32 bytes. The order must match restore(), which reads seven of them and skips
    // the final zero.
    const std::uint32_t words[8] = {magic,
                                    version,
                                    x_resolution,
                                    y_resolution,
                                    width,
                                    height,
                                    static_cast<std::uint32_t>(rotation),
                                    0};
    return dump_element(*this, storage, words, 8, "KEL_AMFHeader::dump()");
}

bool KEL_AMFHeader::restore(KEL_InputStorage* storage) {
    static const char* const name = "KEL_AMFHeader::restore()";
    if (!usable(storage)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // The magic is read alone so that a foreign stream is reported as KEL_ERROR_INVALID_FORMAT
    // even when it is too short to hold a whole header.
    std::uint32_t words[7];
    if (!kel_amf_read_words(storage, words, 1)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    if (words[0] != magic) {
        manager().status(KEL_ERROR_INVALID_FORMAT, name, __FILE__, __LINE__);
        return false;
    }
    if (!kel_amf_read_words(storage, words + 1, 6) || storage->skip(4) != 4) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    // Fields change only once the full 32 bytes have been consumed, so an I/O error leaves the
    // previous values in place. A header that fails is_valid() below has already overwritten them.
    version = words[1];
    x_resolution = words[2];
    y_resolution = words[3];
    width = words[4];
    height = words[5];
    rotation = static_cast<std::int32_t>(words[6]);
    if (!is_valid()) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// ---- trailer --------------------------------------------------------------------------------

bool KEL_AMFTrailer::dump(KEL_OutputStorage* storage) const {
    // Four words, 16 bytes, with two zero words at the end that restore() skips as 8 bytes.
    const std::uint32_t words[4] = {magic, count, 0, 0};
    return dump_element(*this, storage, words, 4, "KEL_AMFTrailer::dump()");
}

bool KEL_AMFTrailer::restore(KEL_InputStorage* storage) {
    static const char* const name = "KEL_AMFTrailer::restore()";
    if (!usable(storage)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    std::uint32_t word = 0;
    if (!kel_amf_read_words(storage, &word, 1)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    // A wrong magic here means damaged data rather than a foreign format, because a trailer is
    // looked for only inside a stream, hence a different code from the header's.
    if (word != magic) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    if (!kel_amf_read_words(storage, &word, 1) || storage->skip(8) != 8) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    count = word;
    if (!is_valid()) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// ---- object: validity and descriptor --------------------------------------------------------

KEL_AMFObject::~KEL_AMFObject() { manager().deallocate(data_buffer); }

namespace {

// Covers the translation e and f too, so an object sized by width and height cannot also carry an
// offset in its matrix.
bool zero_matrix(const KEL_AMFObject& o) {
    return near_zero(o.a) && near_zero(o.b) && near_zero(o.c) && near_zero(o.d) && near_zero(o.e) &&
           near_zero(o.f);
}

bool unplaced(const KEL_AMFObject& o) { return o.width == 0 && o.height == 0 && zero_matrix(o); }

// An object is placed in exactly one of two ways: by a nonzero width and height with a zero
// matrix, or by an invertible matrix with both sizes 0. A width of 100 with a height of 0 fits
// neither and fails.
bool placed(const KEL_AMFObject& o) {
    if (o.width != 0 && o.height != 0) {
        return zero_matrix(o);
    }
    // The determinant decides invertibility: a = 2, d = 3, b = c = 0 gives 6 and passes, while a =
    // d = 0.0001 gives about 1e-8, below kEpsilon, and is refused. NaN fails as well.
    return o.width == 0 && o.height == 0 && std::fabs(o.a * o.d - o.b * o.c) > kEpsilon;
}

bool no_components(const KEL_AMFObject& o) {
    return o.components[0] == 0 && o.components[1] == 0 && o.components[2] == 0 &&
           o.components[3] == 0;
}

// A row size is required for raw data and forbidden for every other compression.
bool row_bytes_match(const KEL_AMFObject& o) {
    return (o.row_bytes != 0) == (o.compression == KEL_AMFDef::raw);
}

}  // namespace

bool KEL_AMFObject::is_valid_image() const {
    // A thumbnail has no position on the page, so it must have neither size nor matrix; other
    // images need one of the two placements.
    const bool placement = type == KEL_AMFDef::thumbnail ? unplaced(*this) : placed(*this);
    if (!placement || !no_components(*this) || data_width == 0 || data_height == 0 ||
        !row_bytes_match(*this)) {
        return false;
    }
    if (bits == 8) {
        return any_color_space(color_space) && eight_bit_compression(compression);
    }
    // One-bit images accept fewer color spaces than 8-bit ones: s_rgb, icc_lab and ycbcr are
    // excluded.
    return bits == 1 &&
           in(color_space, {KEL_AMFDef::gray, KEL_AMFDef::gray_reverse, KEL_AMFDef::indexed,
                            KEL_AMFDef::cmyk}) &&
           one_bit_compression(compression);
}

// Here bits and color_space describe the fill color, not the stored data, which is why bits must
// be 8 even though a mask has one bit per pixel. The components are left unchecked because they
// hold the color itself.
bool KEL_AMFObject::is_valid_color_layer() const {
    if (!placed(*this) || bits != 8 || !non_indexed(color_space)) {
        return false;
    }
    if (type == KEL_AMFDef::masked_color) {
        return data_width != 0 && data_height != 0 && one_bit_compression(compression) &&
               row_bytes_match(*this);
    }
    // A layer without a mask is a plain color area, so every trace of data must be absent,
    // including a source or buffer attached in memory.
    return data_width == 0 && data_height == 0 && compression == 0 && row_bytes == 0 &&
           data_length == 0 && data_source == nullptr && data_buffer == nullptr;
}

// For a palette, data_width is the number of entries and data_height stays 0. The row size is the
// whole table: 256 cmyk entries need 4 * 256 = 1024 bytes. The product is formed in 64 bits so
// that a huge entry count cannot wrap round to a matching value.
bool KEL_AMFObject::is_valid_palette() const {
    return unplaced(*this) && bits == 8 && non_indexed(color_space) && no_components(*this) &&
           data_width != 0 && data_height == 0 && compression == KEL_AMFDef::raw &&
           row_bytes == static_cast<std::uint64_t>(palette_channels(color_space)) * data_width;
}

bool KEL_AMFObject::is_valid_dictionary() const {
    return unplaced(*this) && bits == 0 && color_space == 0 && no_components(*this) &&
           data_width == 0 && data_height == 0 && compression == 0 && row_bytes == 0;
}

// The type selects which fields must be set and which must be zero; an unlisted type is invalid.
// dump() and kel_header() rely on this before using any field.
bool KEL_AMFObject::is_valid() const {
    switch (type) {
        case KEL_AMFDef::unmasked_image:
        case KEL_AMFDef::thumbnail:
            return is_valid_image();
        case KEL_AMFDef::masked_color:
        case KEL_AMFDef::unmasked_color:
            return is_valid_color_layer();
        case KEL_AMFDef::palette:
            return is_valid_palette();
        case KEL_AMFDef::jbig2_dictionary:
            return is_valid_dictionary();
        default:
            return false;
    }
}

// Describes the object's data as an image header. An attached source answers for itself; otherwise
// the header is built from the record, which is how restore_window() gets its descriptor before a
// source exists. On failure the header may be partly filled.
bool KEL_AMFObject::kel_header(KEL_Header& header) const {
    if (!is_valid()) {
        return false;
    }
    if (data_source != nullptr) {
        return data_source->header() != nullptr && header.copy_from(*data_source->header());
    }
    const auto space = static_cast<KEL_AMFDef::ColorSpace>(color_space);
    if (type == KEL_AMFDef::palette) {
        const KEL_ColorType* color = KEL_AMFDef::kel_colortype(space);
        KEL_Header::KEL_Palette palette(manager());
        palette.bits = 8;
        palette.channels = static_cast<std::uint16_t>(color->channels());
        palette.entries = data_width;
        // The buffer must hold the complete table before the palette reads from it. A longer
        // buffer is accepted, and the surplus is ignored.
        if (data_buffer == nullptr || data_length < palette.value_bytes() ||
            !palette.value(data_buffer, static_cast<unsigned>(palette.value_bytes()))) {
            return false;
        }
        // An image using this palette has one index per pixel, so the channel count is 1 although
        // each entry has several channels.
        header.channels = 1;
        return header.color_type(color) && header.palette(palette);
    }
    // A dictionary holds no pixels, so there is no header to give.
    if (type == KEL_AMFDef::jbig2_dictionary) {
        return false;
    }
    header.width = data_width;
    header.height = data_height;
    // For a masked color the header describes the mask, not the color: one bit, one channel,
    // gray_reverse, whatever the bits and color_space fields say.
    header.bits = static_cast<std::uint16_t>(type == KEL_AMFDef::masked_color ? 1 : bits);
    // Indexed images keep this unknown type and one channel, since their colors come from a
    // separate palette object.
    const KEL_ColorType* color = KEL_ColorType::unknown();
    header.channels = 1;
    if (type == KEL_AMFDef::masked_color) {
        color = KEL_ColorType::gray_reverse();
    } else if (space != KEL_AMFDef::indexed) {
        color = KEL_AMFDef::kel_colortype(space);
        header.channels = static_cast<std::uint16_t>(color->channels());
    }
    return header.data_type(KEL_DataType::u_integer_id) &&
           header.encode_type(
               KEL_AMFDef::kel_encodetype(static_cast<KEL_AMFDef::Compression>(compression))) &&
           header.color_type(color);
}

// ---- object: dump ---------------------------------------------------------------------------

bool KEL_AMFObject::dump(KEL_OutputStorage* storage) const {
    static const char* const name = "KEL_AMFObject::dump()";
    if (!usable(storage)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!is_valid()) {
        manager().status(KEL_ERROR_INVALID_ATTRIBUTE, name, __FILE__, __LINE__);
        return false;
    }
    // The scale and skew terms a to d are stored as float bit patterns, but e and f as rounded
    // integers, so a translation of 10.6 is read back as 11. The final word is the data length; it
    // is written as 0 and patched by dump_data(). read_record() depends on this order.
    const std::uint32_t words[kRecordWords] = {type,
                                               static_cast<std::uint32_t>(x),
                                               static_cast<std::uint32_t>(y),
                                               width,
                                               height,
                                               kel_amf_float_bits(a),
                                               kel_amf_float_bits(b),
                                               kel_amf_float_bits(c),
                                               kel_amf_float_bits(d),
                                               static_cast<std::uint32_t>(rounded(e)),
                                               static_cast<std::uint32_t>(rounded(f)),
                                               0,
                                               bits,
                                               color_space,
                                               components[0],
                                               components[1],
                                               components[2],
                                               components[3],
                                               data_width,
                                               data_height,
                                               compression,
                                               row_bytes,
                                               0};
    if (!kel_amf_write_words(storage, words, kRecordWords)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    // Without a source the length word stays 0 and nothing follows the record.
    return data_source == nullptr || dump_data(storage);
}

// A palette's bytes lie in the header of its source, not in its pixel rows, so they are written
// directly instead of through an engine. Called only with a non-null data_source.
bool KEL_AMFObject::dump_palette(KEL_OutputStorage* storage) const {
    const KEL_Header* header = data_source->header();
    const KEL_Header::KEL_Palette* palette = header == nullptr ? nullptr : &header->palette();
    // The table size must equal the data_length field, so whoever attaches a palette source has to
    // set that field first.
    if (palette == nullptr || palette->is_empty() || !palette->is_valid() || palette->bits != 8 ||
        palette->value_bytes() != data_length) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_AMFObject::dump()", __FILE__, __LINE__);
        return false;
    }
    const long n = static_cast<long>(palette->value_bytes());
    if (storage->write(palette->values(), n) != n) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_AMFObject::dump()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The data after the record, its padding, and the data length written back into the record.
bool KEL_AMFObject::dump_data(KEL_OutputStorage* storage) const {
    static const char* const name = "KEL_AMFObject::dump()";
    // The record has just been written, so this is where the data begins, and the length word to
    // patch occupies the four bytes before it.
    const long long start = storage->position();
    if (type == KEL_AMFDef::palette) {
        if (!dump_palette(storage)) {
            return false;
        }
    } else {
        KEL_WriteStorage write(manager());
        KEL_Engine* sink =
            write.engine(data_source, storage, static_cast<long>(start), 0, 0, KEL_Endian::little);
        if (sink == nullptr) {
            return false;
        }
        // The loop ends when execute() returns false, whether the image is finished or has failed;
        // only the manager's status, checked after the sink is released, tells the two apart.
        while (sink->execute()) {
        }
        sink->destroy();
        if ((manager().status().code() & KEL_ERROR) != 0) {
            return false;
        }
    }
    const long long end = storage->position();
    const long long length = end - start;
    // The record has 32 bits for the length, so larger data cannot be expressed and is refused.
    if (length < 0 || length > 0xFFFFFFFFLL) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    static const unsigned char zeros[3] = {0, 0, 0};
    // The outer modulo turns a pad of 4 into 0. A length of 10 gives 4 - 2 = 2 zero bytes, and a
    // length of 12 gives none. The recorded length leaves the padding out.
    const long pad = static_cast<long>((4 - length % 4) % 4);
    const std::uint32_t word = static_cast<std::uint32_t>(length);
    // The order matters: pad while still at the end, go back to patch the length, then return past
    // the padding so that the next element is appended there. With start 124 and 10 data bytes,
    // the length goes to offset 120 and writing resumes at 136.
    if (storage->write(zeros, pad) != pad || !storage->move_from_begin(start - 4) ||
        !kel_amf_write_words(storage, &word, 1) || !storage->move_from_begin(end + pad)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// ---- object: restore ------------------------------------------------------------------------

bool KEL_AMFObject::read_record(KEL_InputStorage* storage) {
    // One word fewer than the record, as restore() has already consumed the type. Index i here is
    // therefore index i + 1 in dump(), and w[10], the constant zero, is ignored.
    std::uint32_t w[kRecordWords - 1];
    if (!kel_amf_read_words(storage, w, kRecordWords - 1)) {
        return false;
    }
    x = static_cast<std::int32_t>(w[0]);
    y = static_cast<std::int32_t>(w[1]);
    width = w[2];
    height = w[3];
    a = kel_amf_bits_float(w[4]);
    b = kel_amf_bits_float(w[5]);
    c = kel_amf_bits_float(w[6]);
    d = kel_amf_bits_float(w[7]);
    e = static_cast<float>(static_cast<std::int32_t>(w[8]));
    f = static_cast<float>(static_cast<std::int32_t>(w[9]));
    bits = w[11];
    color_space = w[12];
    std::memcpy(components, w + 13, sizeof components);
    data_width = w[17];
    data_height = w[18];
    compression = w[19];
    row_bytes = w[20];
    data_length = w[21];
    return true;
}

bool KEL_AMFObject::restore(KEL_InputStorage* storage) {
    static const char* const name = "KEL_AMFObject::restore()";
    if (!usable(storage)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // The type is read on its own because the same word may turn out to be the trailer's magic.
    if (!kel_amf_read_words(storage, &type, 1)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    // End of the objects, not an error: the word is put back so that KEL_AMFTrailer::restore() can
    // read it, and no status is set. A caller must consult the status to tell this false from a
    // real failure.
    if (type == KEL_AMFTrailer::magic) {
        storage->move(-4);
        return false;
    }
    if (!read_record(storage)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    if (data_length != 0) {
        bool read = false;
        if (in(type,
               {KEL_AMFDef::unmasked_image, KEL_AMFDef::masked_color, KEL_AMFDef::thumbnail})) {
            read = restore_window(storage);
        } else if (type == KEL_AMFDef::palette || type == KEL_AMFDef::jbig2_dictionary) {
            read = restore_buffer(storage);
        } else {
            // Any other type, an unmasked color among them, may not bring data along.
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        }
        if (!read) {
            return false;
        }
    }
    // Needed even after the data has been read: restore_buffer() does not check the record, and
    // objects without data have not been checked at all yet.
    if (!is_valid()) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The data becomes a lazy reader over its own window of the storage.
bool KEL_AMFObject::restore_window(KEL_InputStorage* storage) {
    static const char* const name = "KEL_AMFObject::restore()";
    KEL_Header header(manager());
    // Rounds up to whole words, so 10 bytes occupy 12. The 64-bit type keeps lengths near the
    // 32-bit limit from wrapping to a small number.
    const long long padded = (static_cast<long long>(data_length) + 3) / 4 * 4;
    // kel_header() also validates the record, so no reader is built for an inconsistent one. The
    // padding must be present too, not just the data.
    if (!kel_header(header) || remaining(storage) < padded) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    using Window = KEL_InputStorageBound<KEL_InputStorage>;
    // Takes the current position as the start of the data, so it has to be created before the
    // storage is moved on.
    auto* own = KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(manager(), storage,
                                                                        storage->position());
    if (own == nullptr) {
        return false;
    }
    Window* window = Window::create(manager(), own, static_cast<long>(data_length));
    // Releases this function's hold whether or not the window was created. The code counts on the
    // window keeping what it needs, just as the engines below must keep the window after its
    // destroy().
    own->destroy();
    if (window == nullptr) {
        return false;
    }
    // Moves the shared storage to the next record now, although the image data itself is read
    // later through the window.
    if (storage->skip(static_cast<long>(padded)) != padded) {
        window->destroy();
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    KEL_Engine* source = nullptr;
    if (compression == KEL_AMFDef::flate_jpeg) {
        source = inflated_jpeg(window, header);
    } else {
        source = KEL_ReadStorage(manager()).engine(window, header, 0, 0, KEL_Endian::little);
        // The header can only say MMR, because kel_encodetype() merges both codes. The alignment
        // and end marker are therefore handed to a decoder attached here, and data_source delivers
        // decoded rows instead of the compressed stream.
        if (source != nullptr && compression == KEL_AMFDef::mmr_byte_aligned) {
            KEL_DecodeMMROption option(manager());
            option.end_marker = true;
            option.byte_aligned = true;
            source = KEL_DecodeMMR(manager(), option).engine(source);
        }
    }
    window->destroy();
    data_source = source;
    return source != nullptr;
}

// A JPEG stream inside Flate. The Flate decoder delivers rows of its descriptor, so the window
// is described as rows of bytes at least as many as the stream can inflate to; the decoder
// stops at the stream's end, and the result is labelled as the JPEG it is.
KEL_Engine* KEL_AMFObject::inflated_jpeg(KEL_InputStorage* window, const KEL_Header& jpeg) {
    constexpr std::uint64_t row = 4096;
    constexpr std::uint64_t max_ratio = 1032;  // zlib's largest inflation
    KEL_Header bytes(manager());
    bytes.width = row;
    // Rounds up to whole rows. For 1000 compressed bytes the limit is 1,032,000, and (1,032,000 +
    // 4095) / 4096 gives 252 rows, or 1,032,192 bytes. The 64-bit operand keeps the product from
    // overflowing.
    bytes.height = (static_cast<std::uint64_t>(data_length) * max_ratio + row - 1) / row;
    bytes.bits = 8;
    bytes.channels = 1;
    KEL_Header label(manager());
    if (!bytes.data_type(KEL_DataType::u_integer_id) || !bytes.color_type(KEL_ColorType::gray()) ||
        !bytes.encode_type(KEL_EncodeType::flate()) || !label.copy_from(jpeg) ||
        !label.encode_type(KEL_EncodeType::jpeg())) {
        return nullptr;
    }
    KEL_Engine* source = KEL_ReadStorage(manager()).engine(window, bytes, 0, 0, KEL_Endian::little);
    // The Flate layer must be removed before the relabelling; the label then tells later stages
    // that the bytes are still JPEG. A null from any step is passed on as the result.
    source = source == nullptr ? nullptr : KEL_DecodeFlate(manager()).engine(source);
    return source == nullptr ? nullptr : KEL_RewriteHeader(manager()).engine(source, label);
}

// Palette and dictionary bytes are read at once.
bool KEL_AMFObject::restore_buffer(KEL_InputStorage* storage) {
    static const char* const name = "KEL_AMFObject::restore()";
    // The length is checked before anything is allocated for it.
    if (remaining(storage) < data_length) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    // The object owns the buffer from this moment, so a failed read below needs no cleanup; the
    // destructor returns it to the same manager.
    data_buffer = static_cast<unsigned char*>(manager().allocate(data_length));
    if (data_buffer == nullptr) {
        return false;
    }
    // The same rule as in dump_data(): 10 bytes are followed by 2 of padding. The check above
    // covers the data alone, so missing padding is noticed by the skip.
    const long pad = static_cast<long>((4 - data_length % 4) % 4);
    if (!kel_amf_read_bytes(storage, data_buffer, static_cast<long>(data_length)) ||
        (pad != 0 && storage->skip(pad) != pad)) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

// ---- object list ----------------------------------------------------------------------------

KEL_AMFObjectVector::~KEL_AMFObjectVector() {
    while (!empty()) {
        pop_back();
    }
}

// The list owns the new object, and the returned pointer is only for filling it in. If the list
// cannot grow, the object is destroyed here because nothing else refers to it.
KEL_AMFObject* KEL_AMFObjectVector::push_back_new_object() {
    KEL_AMFObject* object = KEL_AMFObject::create(objects_.manager());
    if (object != nullptr && !objects_.push_back(object)) {
        object->destroy();
        return nullptr;
    }
    return object;
}

// The position must be below the size. The object is destroyed while its pointer is still in the
// list, then the gap is closed, so the returned index refers to the following object, or equals
// the new size if the last one was removed.
unsigned long KEL_AMFObjectVector::erase(unsigned long position) {
    objects_[position]->destroy();
    objects_.erase(objects_.begin() + static_cast<long>(position));
    return position;
}

// Needs a non-empty list, since size() - 1 has no valid element otherwise; the destructor tests
// empty() before each call.
void KEL_AMFObjectVector::pop_back() {
    objects_[objects_.size() - 1]->destroy();
    objects_.pop_back();
}

}  // namespace kel
