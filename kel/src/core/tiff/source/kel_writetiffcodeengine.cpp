/*
 * Writes one TIFF page into a storage object: the file header if the storage has none yet, then
 * the page's directory, then the strip data pulled from the source buffers. initiate() has to
 * succeed first, because it settles the page header, checks it and writes everything that precedes
 * the strips. Each execute() call then copies one source into one strip, or the whole page at once
 * when the compression is old-style JPEG. The destination buffer carries no image data, just one
 * zero byte per successful call. Progress is held in next_strip, and jpeg_carry keeps JPEG bytes
 * that were read beyond the piece being written.
 */
#include "kel/src/core/tiff/public/kel_writetiffcodeengine.h"

#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

// Strip bytes are read in blocks of at least this size, so that a page of short rows reaches
// the storage in few large writes; it bounds the memory of each link whatever the page height.
constexpr unsigned long strip_block_bytes = 256 * 1024;

// Compares addresses, not contents, so a type matches only if it is the very object its accessor
// returns.
bool one_of(const void* value, std::initializer_list<const void*> set) {
    for (const void* item : set) {
        if (item == value) {
            return true;
        }
    }
    return false;
}

// Used when the page is not described by existing TIFF attributes. Each property is tested on its
// own; the palette is the one case tied to another property, the colour type.
bool writable_descriptor(const KEL_Header& header) {
    const bool encode_ok = one_of(
        header.encode_type(), {KEL_EncodeType::raw(), KEL_EncodeType::pack_bits(),
                               KEL_EncodeType::jpeg(), KEL_EncodeType::mh(), KEL_EncodeType::mr(),
                               KEL_EncodeType::mmr(), KEL_EncodeType::jbig()});
    const bool bits_ok =
        header.bits == 1 || header.bits == 4 || header.bits == 8 || header.bits == 16;
    const bool channels_ok = header.channels == 1 || header.channels == 3 || header.channels == 4;
    const KEL_ColorType* colour = header.color_type();
    const bool rgb = colour == KEL_ColorType::s_rgb() || colour == KEL_ColorType::adobe_rgb();
    const bool colour_ok =
        rgb ||
        one_of(colour, {KEL_ColorType::gray(), KEL_ColorType::gray_reverse(),
                        KEL_ColorType::ycbcr(), KEL_ColorType::lstar(), KEL_ColorType::icc_lab(),
                        KEL_ColorType::cmy(), KEL_ColorType::cmyk(), KEL_ColorType::itu_lab()});
    // Palette entries are accepted for the two RGB types and refused for the rest; an empty
    // palette suits every colour type.
    const bool palette_ok = header.palette().is_empty() || rgb;
    return encode_ok && bits_ok && channels_ok && colour_ok && palette_ok &&
           header.data_type() == KEL_DataType::u_integer_id;
}

}  // namespace

KEL_WriteTIFFCodeEngine::KEL_WriteTIFFCodeEngine(KEL_Manager& manager)
    : KEL_MultiInputProcessEngine(manager),
      page_option(manager),
      jpeg_carry(manager),
      saved_header(manager) {}

// The storage pointer is kept, not copied, so the storage must outlive the execute() calls. Header
// and directory are written last, after the checks, so a refused page leaves the storage untouched
// by this method.
bool KEL_WriteTIFFCodeEngine::initiate(const KEL_Vector<const KEL_Header*>& headers,
                                       const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                                       KEL_WriteTIFFStorage* storage,
                                       const KEL_WriteTIFFCodeOption& option) {
    static const char* const text = "KEL_WriteTIFFCodeEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, text, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_MultiInputProcessEngine::initiate(headers, srcs, dst)) {
        return false;
    }
    for (KEL_SrcBuffer* input : srcs) {
        // The block size is raised but never lowered: a source set to 64 KiB is asked for 262144
        // bytes, while one already at 1 MiB keeps its setting.
        if (input->block_bytes() < strip_block_bytes && !input->block_bytes(strip_block_bytes)) {
            return false;
        }
    }
    // Both members must be set before the calls below, which read the option to count strips and
    // use the storage to write.
    page_storage = storage;
    page_option = option;
    if (!set_dst_header(headers)) {
        return false;
    }
    if (!check_src_condition()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, text, __FILE__, __LINE__);
        return false;
    }
    // One byte is enough for the output block, since execute() emits a single token byte per call.
    return write_header() && KEL_BufferOutputEngine::dst()->block_bytes(1);
}

// True when a single source holds an old-style JPEG stream that the directory divides into several
// strips. With one source and byte counts {8000, 5000}, the strips have to be cut out of the
// stream by count instead of being read from separate sources.
bool KEL_WriteTIFFCodeEngine::is_imaging_jpeg() const {
    return src_size() == 1 && page_option.strip_byte_counts.size() >= 2 &&
           page_option.compression == KEL_TIFFAttributes::compression_ojpeg;
}

// Derives the page height, and where needed the channel count and colour type, from the per-source
// headers. Three strips of 64, 64 and 20 rows give a page of 148 rows.
bool KEL_WriteTIFFCodeEngine::set_dst_header(const KEL_Vector<const KEL_Header*>& headers) {
    const auto internal_fault = [&] {
        manager().status(KEL_ERROR,
                         "KEL_WriteTIFFCodeEngine::set_dst_header() - internal bugs, maybe.",
                         __FILE__, __LINE__);
        return false;
    };
    // A stream that is cut into strips later has just one source header, which already covers the
    // full height; n_strips() would ask for more headers than exist.
    const std::size_t strips = is_imaging_jpeg() ? 1u : page_option.n_strips();
    if (headers.size() < strips) {
        return internal_fault();
    }
    KEL_Header& page = output_header();
    std::uint64_t height = 0;
    for (std::size_t i = 0; i < strips; ++i) {
        if (headers[i] == nullptr) {
            return internal_fault();
        }
        height += headers[i]->height;
    }
    page.height = height;
    // With separate planes there is one header per strip of each plane, so 9 headers over 3 strips
    // mean 3 channels. The height loop above stops after the first 3, which keeps the other planes
    // from being added to the height.
    if (page_option.planar_configuration == KEL_TIFFAttributes::planar_separate &&
        headers[0]->palette().is_empty()) {
        // Guards the division below against a page without strips.
        if (strips == 0) {
            return internal_fault();
        }
        page.channels = static_cast<std::uint16_t>(headers.size() / strips);
    }
    const KEL_ColorType* colour = page.color_type();
    // The photometric value fills in a colour type only where none is known; one already set is
    // kept. Extra samples rule the deduction out.
    if ((colour == nullptr || colour == KEL_ColorType::unknown()) && page_option.from_info &&
        page_option.extra_samples.empty()) {
        return page.color_type(page_option.photometric_to_colortype());
    }
    return true;
}

// Must run after set_dst_header(), which completes the page header compared here. With existing
// attributes, the header they describe has to equal the page header exactly; otherwise the first
// source header alone is tested against the supported formats.
bool KEL_WriteTIFFCodeEngine::check_src_condition() {
    if (page_option.from_info) {
        KEL_Header described(manager());
        return page_option.attributes_to_header(described) && described == *header();
    }
    return writable_descriptor(*src_hdr(0));
}

// The file header goes out once per storage. A later page finds it written, so it closes the page
// before it and opens its own.
bool KEL_WriteTIFFCodeEngine::write_ifh() {
    if (!page_storage->header_written()) {
        return page_storage->start_page() && page_storage->write_ifh(page_option.byte_order);
    }
    return page_storage->end_page() && page_storage->start_page();
}

// The attributes are stored in the directory even if set_attributes() failed; the two results are
// joined at the end, so either failure stops write_ifd() from writing. A storage without a
// directory also counts as failure.
bool KEL_WriteTIFFCodeEngine::create_ifd() {
    const bool described = page_option.set_attributes(*header());
    KEL_TIFFImageFileDirectory* directory = page_storage->directory();
    bool stored = false;
    if (directory != nullptr) {
        directory->init();
        stored = page_option.attributes_to_ifd(*directory);
    }
    return described && stored;
}

bool KEL_WriteTIFFCodeEngine::write_ifd() { return create_ifd() && page_storage->write_ifd(); }

bool KEL_WriteTIFFCodeEngine::write_header() { return write_ifh() && write_ifd(); }

// Called with false, saves the header and then hides its encode type; called with true, puts the
// saved copy back. The calls must alternate: a second call with false would save the already
// hidden encode type and lose the real one.
bool KEL_WriteTIFFCodeEngine::valid_header(bool restore) {
    if (restore) {
        return output_header().copy_from(saved_header);
    }
    return saved_header.copy_from(*header()) &&
           output_header().encode_type(KEL_EncodeType::unknown());
}

// Returns false both on failure and once every source is consumed, the latter without touching the
// output buffer.
bool KEL_WriteTIFFCodeEngine::execute() {
    if (next_strip >= src_size()) {
        return false;
    }
    KEL_DstBuffer* out = KEL_BufferOutputEngine::dst();
    // The token's place is obtained before any strip data is written, so a full output buffer
    // cannot leave a strip stored but unreported.
    unsigned char* token = out->get();
    if (token == nullptr) {
        return false;
    }
    const bool written = page_option.compression == KEL_TIFFAttributes::compression_ojpeg
                             ? execute_for_jpeg_old()
                             : write_strip();
    if (!written) {
        // Gives the block back with zero bytes used, so no token appears for a strip that failed.
        out->release(0);
        return false;
    }
    *token = 0;
    return out->release(1);
}

// A length of zero succeeds without calling the storage; a short write is an I/O error. The caller
// passes its own name and line so that the status points to the place that asked for the write.
bool KEL_WriteTIFFCodeEngine::write_bytes(const unsigned char* bytes, unsigned long n,
                                          const char* text, unsigned int line) {
    if (n == 0 || page_storage->write(bytes, static_cast<long>(n)) == static_cast<long>(n)) {
        return true;
    }
    manager().status(KEL_ERROR_IO_ERROR, text, __FILE__, line);
    return false;
}

// Copies source number next_strip into one strip. The index advances only after every check has
// passed, so a failure leaves it on the same strip.
bool KEL_WriteTIFFCodeEngine::write_strip() {
    static const char* const text = "KEL_WriteTIFFCodeEngine::execute()";
    const long long start = page_storage->position();
    if (!page_storage->start_strip()) {
        return false;
    }
    KEL_SrcBuffer* input = src(next_strip);
    unsigned long n = 0;
    while (const unsigned char* block = input->get(&n)) {
        const bool written = write_bytes(block, n, text, __LINE__);
        // release() is evaluated first, so the block is handed back even when writing it failed.
        if (!input->release() || !written) {
            return false;
        }
    }
    // Measured before end_strip(), so that anything written while closing the strip is not counted
    // as strip data.
    const long long written = page_storage->position() - start;
    if (!page_storage->end_strip()) {
        return false;
    }
    // Existing attributes already promise a size for each strip. If the directory says 5000 bytes
    // and the source delivers 4998, the page is refused.
    if (page_option.from_info &&
        written != static_cast<long long>(page_option.strip_byte_counts[next_strip])) {
        manager().status(KEL_ERROR_INVALID_PARAM,
                         "KEL_WriteTIFFCodeEngine::execute() - specified strip data size is not "
                         "equal to read data size.",
                         __FILE__, __LINE__);
        return false;
    }
    ++next_strip;
    return true;
}

// n must not exceed the unread part of the carry. The read index moves on even if the write fails.
bool KEL_WriteTIFFCodeEngine::write_carry(unsigned long n, const char* text, unsigned int line) {
    const bool written = write_bytes(jpeg_carry.data() + jpeg_carry_used, n, text, line);
    jpeg_carry_used += static_cast<unsigned int>(n);
    return written;
}

// Writes exactly n bytes of the stream, carry first, then fresh blocks. With 30 bytes carried, n =
// 100 and a block of 256, it writes the 30, then 70 from the block, and carries the other 186 into
// the next call.
bool KEL_WriteTIFFCodeEngine::write_data_for_jpeg_old(unsigned int n) {
    static const char* const text = "KEL_WriteTIFFCodeEngine::write_data_for_jpeg_old()";
    const unsigned long carried = jpeg_carry.size() - jpeg_carry_used;
    if (carried >= n) {
        return write_carry(n, text, __LINE__);
    }
    if (!write_carry(carried, text, __LINE__)) {
        return false;
    }
    // The carry is used up here. The index must return to zero with it, or it would point beyond
    // the bytes stored next.
    jpeg_carry.clear();
    jpeg_carry_used = 0;
    unsigned long needed = n - carried;
    KEL_SrcBuffer* input = src(0);
    while (needed > 0) {
        unsigned long size = 0;
        const unsigned char* block = input->get(&size);
        if (block == nullptr) {
            // The stream ended before the count its directory gives.
            manager().status(KEL_ERROR_INVALID_DATA, text, __FILE__, __LINE__);
            return false;
        }
        const unsigned long used = size < needed ? size : needed;
        bool ok = write_bytes(block, used, text, __LINE__);
        // The surplus is copied before release() gives the block up. Only the last block can have
        // one, so the carry stays smaller than a block.
        for (unsigned long i = used; ok && i < size; ++i) {
            if (!jpeg_carry.push_back(block[i])) {
                manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, __FILE__, __LINE__);
                ok = false;
            }
        }
        if (!input->release() || !ok) {
            return false;
        }
        needed -= used;
    }
    return true;
}

// Writes the rest of the stream up to its end. The carried bytes were read earlier than anything
// still in the source, so they go first.
bool KEL_WriteTIFFCodeEngine::write_data_all_for_jpeg_old() {
    static const char* const text = "KEL_WriteTIFFCodeEngine::write_data_all_for_jpeg_old()";
    if (!write_carry(jpeg_carry.size() - jpeg_carry_used, text, __LINE__)) {
        return false;
    }
    jpeg_carry.clear();
    jpeg_carry_used = 0;
    KEL_SrcBuffer* input = src(0);
    unsigned long n = 0;
    while (const unsigned char* block = input->get(&n)) {
        const bool written = write_bytes(block, n, text, __LINE__);
        if (!input->release() || !written) {
            return false;
        }
    }
    return true;
}

// Splits one stream into the strips its directory lists. With the stream at offset 1000 and the
// first strip at 1600, the leading 600 bytes are written outside any strip, then each byte count
// becomes one strip.
bool KEL_WriteTIFFCodeEngine::copy_jpeg_strips() {
    const unsigned int first = page_option.strip_offsets.empty() ? 0 : page_option.strip_offsets[0];
    // Without this test the unsigned subtraction below would wrap to a huge length.
    if (first < page_option.jpeg_interchange_format) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_WriteTIFFCodeEngine::execute_for_jpeg_old()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!write_data_for_jpeg_old(first - page_option.jpeg_interchange_format)) {
        return false;
    }
    for (unsigned int count : page_option.strip_byte_counts) {
        if (!page_storage->start_strip() || !write_data_for_jpeg_old(count) ||
            !page_storage->end_strip()) {
            return false;
        }
    }
    return true;
}

// Handles two layouts. If the first strip offset differs from the stream offset, the source holds
// the interchange stream followed by the strip, so the first part is written before the strip
// opens. Otherwise the whole source is the strip.
bool KEL_WriteTIFFCodeEngine::copy_jpeg_page() {
    long long start = page_storage->position();
    bool strip_open = false;
    if (!page_option.strip_offsets.empty() &&
        page_option.strip_offsets[0] != page_option.jpeg_interchange_format) {
        if (!write_data_for_jpeg_old(page_option.jpeg_interchange_format_length)) {
            return false;
        }
    } else {
        if (!page_storage->start_strip()) {
            return false;
        }
        strip_open = true;
    }
    if (!strip_open) {
        if (!page_storage->start_strip()) {
            return false;
        }
        // Restarts the measurement: with 600 interchange bytes and a strip of 9000, only the 9000
        // may be compared with the byte count.
        start = page_storage->position();
    }
    if (!write_data_all_for_jpeg_old()) {
        return false;
    }
    const long long written = page_storage->position() - start;
    if (page_option.strip_byte_counts.empty() ||
        written != static_cast<long long>(page_option.strip_byte_counts[0])) {
        manager().status(KEL_ERROR_INVALID_PARAM,
                         "KEL_WriteTIFFCodeEngine::execute_for_jpeg_old() - specified strip data "
                         "size is not equal to read data size.",
                         __FILE__, __LINE__);
        return false;
    }
    return page_storage->end_strip();
}

// The stream length is unknown until the data has been copied, so it is the difference of two file
// positions, entered in the directory afterwards: 1000 and 9000 give 8000. The chain of && keeps
// these steps in order.
bool KEL_WriteTIFFCodeEngine::write_jpeg_page() {
    static const char* const text = "KEL_WriteTIFFCodeEngine::execute_for_jpeg_old()";
    if (!page_storage->start_strip()) {
        return false;
    }
    unsigned int start = 0;
    unsigned int end = 0;
    return page_storage->file_position(start, text, __LINE__) && write_data_all_for_jpeg_old() &&
           page_storage->file_position(end, text, __LINE__) &&
           page_storage->directory()->put_jpeg_interchange_format_length(*page_storage,
                                                                         end - start) &&
           page_storage->end_strip();
}

// Records where the stream begins, which must happen before its first byte moves the position,
// then picks the copy method. The split stream is tested first because its page may also come from
// existing attributes.
bool KEL_WriteTIFFCodeEngine::execute_for_jpeg_old() {
    static const char* const text = "KEL_WriteTIFFCodeEngine::execute_for_jpeg_old()";
    unsigned int at = 0;
    if (!page_storage->file_position(at, text, __LINE__) ||
        !page_storage->directory()->put_jpeg_interchange_format(*page_storage, at)) {
        return false;
    }
    bool written = false;
    if (is_imaging_jpeg()) {
        written = copy_jpeg_strips();
    } else if (page_option.from_info) {
        written = copy_jpeg_page();
    } else {
        written = write_jpeg_page();
    }
    if (!written) {
        return false;
    }
    // The whole page went out in one call, so the next execute() finds nothing left and returns
    // false.
    next_strip = src_size();
    return true;
}

}  // namespace kel
