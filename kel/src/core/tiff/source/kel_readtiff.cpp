/*
 * Decides whether a TIFF page can be read and builds the chain of engines that reads it. The
 * public engine() overloads load the tags where they were given a page number and end in chain(),
 * which runs check() before it builds anything. Decoded parts are then gathered, one for a plane
 * or through elements(), and compose() puts them together into the page. access() sorts pages by
 * layout and coding into those decoded as one stream and those decoded strip by strip.
 */
#include "kel/src/core/tiff/public/kel_readtiff.h"

#include "kel/src/core/tiff/source/kel_tiffstripwalk.h"
#include "kel/src/core/tiff/source/kel_tiffzerocounts.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

using A = KEL_TIFFAttributes;

const KEL_TIFFPageWarningTexts page_warnings = {
    "KEL_ReadTIFF::check_src_condition()- plane-order but samples-per-pixel == 1.",
    "KEL_ReadTIFF::check_src_condition() - SubIFD(child images) is not supported. In this "
    "cace, you can get only primary image.",
};

// Each sample past the colour ones becomes an engine of its own over every row, so a page of
// tens of thousands of samples built as many engines, each with a row buffer, for seconds.
constexpr unsigned int most_samples_per_pixel = 256;

bool photometric_readable(A::PhotometricInterpretation p) {
    // YCbCr is 6 in TIFF's numbering and the Lab forms are 8 to 10, so the range test needs those
    // three named beside it, and 7 stays refused.
    return p <= A::photometric_ycbcr || p == A::photometric_cielab ||
           p == A::photometric_icclab || p == A::photometric_itulab;
}

bool bits_readable(const KEL_Vector<unsigned short>& bits) {
    // Samples must share one depth, so 5, 6, 5 is refused. Passing also means the list is not
    // empty, which decode_lzw relies on when it takes the first entry.
    if (bits.empty()) {
        return false;
    }
    for (unsigned short b : bits) {
        if (b != bits[0]) {
            return false;
        }
    }
    return bits[0] == 1 || bits[0] == 4 || bits[0] == 8 || bits[0] == 16;
}

bool subsampling_readable(const KEL_TIFFInfo& info) {
    if (!info.subsampled()) {
        return true;
    }
    const A::Compression c = info.compression;
    if (c != A::compression_unspecified && c != A::compression_none &&
        c != A::compression_ojpeg && c != A::compression_jpeg) {
        return false;
    }
    const unsigned short h = info.ycbcr_subsampling[0];
    const unsigned short v = info.ycbcr_subsampling[1];
    // Accepts 2x1, 2x2 and 4x1; other pairs, such as 4x2 or 4x4, are refused.
    return (h == 2 && (v == 1 || v == 2)) || (h == 4 && v == 1);
}

bool predictor_readable(const KEL_TIFFInfo& info) {
    const A::Compression c = info.compression;
    const bool differencing = c == A::compression_lzw || c == A::compression_adobe_deflate ||
                              c == A::compression_deflate;
    // Predictor 2, horizontal differencing, passes for LZW and Deflate alone, as those are the
    // codings it is undone for; 3, the floating-point predictor, is refused everywhere.
    return info.predictor < (differencing ? 3u : 2u);
}

// The most bytes one stored byte decodes to: PackBits repeats a byte 128 times for two, a
// Deflate stream reaches 1032 to 1, an LZW code of at least 9 bits stands for at most 4096
// bytes. Zero for codings without such a bound here (the rest check their own data).
long double largest_expansion(A::Compression c) {
    switch (c) {
        case A::compression_packbits:
            return 64;
        case A::compression_adobe_deflate:
        case A::compression_deflate:
            return 1032;
        case A::compression_lzw:
            // Comes to about 3641 bytes for a stored byte. The long double literal keeps the
            // fraction that integer division would drop.
            return 4096.0L * 8 / 9;
        default:
            return 0;
    }
}

// Whether the strips present in the file can decode to the page the tags declare; a page
// that cannot is refused before a row buffer is sized from its width.
bool backed_by_data(KEL_InputStorage* storage, const KEL_TIFFInfo& info) {
    const long double ratio = largest_expansion(info.compression);
    if (ratio == 0 || info.bits_per_sample.empty()) {
        return true;
    }
    const long long size = storage->size();
    if (size < 0) {
        return true;  // a stream of unknown length is checked as it is decoded
    }
    long double present = 0;
    const std::size_t strips = info.strip_offsets.size() < info.strip_byte_counts.size()
                                   ? info.strip_offsets.size()
                                   : info.strip_byte_counts.size();
    for (std::size_t i = 0; i < strips; ++i) {
        // Counts just the bytes that lie inside the file: with 1000 bytes, a strip at 900 that
        // claims 300 adds 100, and one that starts at or past the end adds nothing.
        const long long left = size - static_cast<long long>(info.strip_offsets[i]);
        if (left > 0) {
            present += left < info.strip_byte_counts[i] ? left : info.strip_byte_counts[i];
        }
    }
    // Worked in long double, as the product of the tags could overflow an integer. A Deflate page
    // of 1000 by 1000 with three 8-bit samples declares 3,000,000 bytes and so needs at least 2907
    // stored ones. Padding at the ends of rows is left out, which errs towards accepting.
    const long double bits = static_cast<long double>(info.image_width) * info.samples_per_pixel *
                             info.bits_per_sample[0];
    const long double declared = bits / 8 * info.image_length;
    return declared <= present * ratio;
}

}  // namespace

KEL_Engine* KEL_ReadTIFF::engine(KEL_InputStorage* storage, unsigned int page,
                                 bool to_run_length) {
    KEL_TIFFInfo info(manager());
    if (!info.load(storage, page)) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadTIFF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return engine(storage, info, to_run_length);
}

KEL_Engine* KEL_ReadTIFF::engine(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                 bool to_run_length) {
    // A null list asks for the colour samples alone; compose() then drops the extra ones.
    return chain(storage, info, nullptr, to_run_length);
}

KEL_Engine* KEL_ReadTIFF::engine(KEL_InputStorage* storage, unsigned int page,
                                 KEL_Vector<KEL_Engine*>& extra, bool to_run_length) {
    KEL_TIFFInfo info(manager());
    if (!info.load(storage, page)) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadTIFF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    return engine(storage, info, extra, to_run_length);
}

KEL_Engine* KEL_ReadTIFF::engine(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                 KEL_Vector<KEL_Engine*>& extra, bool to_run_length) {
    return chain(storage, info, &extra, to_run_length);
}

bool KEL_ReadTIFF::readable_compression(const KEL_TIFFInfo& info) const {
    const A::Compression c = info.compression;
    // The range covers TIFF's codes 1 to 8; PackBits and the older Deflate code have numbers far
    // above it and are named one by one.
    return c == A::compression_unspecified ||
           (c >= A::compression_none && c <= A::compression_adobe_deflate) ||
           c == A::compression_packbits || c == A::compression_deflate;
}

// decode_strip ends here for a coding it has no branch of its own for; this body hands the strip
// back as it came.
KEL_Engine* KEL_ReadTIFF::decode_engine(KEL_Engine* engine, const KEL_TIFFInfo&) {
    return engine;
}

bool KEL_ReadTIFF::check_src_condition(const KEL_TIFFInfo& info) const {
    kel_tiff_warn_page(manager(), info, page_warnings);
    const A::Compression c = info.compression;
    if (!readable_compression(info)) {
        return false;
    }
    // Bit 1 of either option field announces uncompressed mode, which decode_ccitt switches off in
    // the decoders it sets up.
    if ((c == A::compression_ccitt_t4 && (info.t4_options & 2u) != 0) ||
        (c == A::compression_ccitt_t6 && (info.t6_options & 2u) != 0)) {
        return false;
    }
    const bool wide = !info.bits_per_sample.empty() && info.bits_per_sample[0] > 8;
    // Unpacking gives bytes back in the file's order, and decode_strip adds no step to swap them,
    // so 16-bit samples are taken from little-endian files alone.
    if (c == A::compression_packbits && wide &&
        info.endian() != KEL_TIFFImageFileHeader::little_endian) {
        return false;
    }
    if (!photometric_readable(info.photometric_interpretation) ||
        !bits_readable(info.bits_per_sample) || info.is_tiled() || !subsampling_readable(info) ||
        info.samples_per_pixel > most_samples_per_pixel) {
        return false;
    }
    const bool jpeg = c == A::compression_ojpeg || c == A::compression_jpeg;
    if (jpeg && info.channels != 1 && info.channels != 3 && info.channels != 4) {
        return false;
    }
    return predictor_readable(info);
}

bool KEL_ReadTIFF::check(KEL_InputStorage* storage, const KEL_TIFFInfo& info) {
    // The order matters: the later tests read the tags and ask storage for its size, so unloaded
    // tags and a null or closed storage must be turned away first.
    if (!info.loaded() || !info.is_valid() || storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadTIFF::check()", __FILE__, __LINE__);
        return false;
    }
    if (!check_src_condition(info)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ReadTIFF::check()", __FILE__, __LINE__);
        return false;
    }
    if (!backed_by_data(storage, info)) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_ReadTIFF::check() - strips too short",
                         __FILE__, __LINE__);
        return false;
    }
    return true;
}

KEL_ReadTIFF::Access KEL_ReadTIFF::access(const KEL_TIFFInfo& info) {
    const A::Compression c = info.compression;
    // A page can be decoded as one stream when its samples are interleaved and no strip has a zero
    // byte count, since the whole-page CCITT and LZW decoders are given those counts to find the
    // strips by.
    const bool single_stream = info.planar_configuration == A::planar_chunky &&
                               !kel_tiff_any_zero(info.strip_byte_counts) && !info.subsampled();
    const bool combinable = c == A::compression_unspecified ||
                            (c >= A::compression_none && c <= A::compression_ccitt_t6) ||
                            c == A::compression_packbits;
    if (single_stream && combinable) {
        return Access::combined_engine;
    }
    if (single_stream && c == A::compression_lzw) {
        return Access::combined_storage;
    }
    const KEL_EncodeType* type = info.encode_type();
    // JPEG and LZW decoders read from a storage, the others from an engine. So planar LZW gives
    // strip_storages, while Deflate gives strip_engines even for a chunky page.
    if (type == KEL_EncodeType::jpeg() || type == KEL_EncodeType::lzw()) {
        return Access::strip_storages;
    }
    return Access::strip_engines;
}

KEL_Engine* KEL_ReadTIFF::chain(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                KEL_Vector<KEL_Engine*>* extra, bool to_run_length) {
    if (!check(storage, info)) {
        return nullptr;
    }
    KEL_Vector<KEL_Engine*> decoded(manager());
    const bool by_plane = plane_streams_readable(storage, info);
    if (by_plane ? !plane_stream_elements(storage, info, decoded)
                 : !elements(storage, info, to_run_length, decoded)) {
        return nullptr;
    }
    // The third argument is the number of parts that make up a plane. Chunky pages ignore it, so
    // it does no harm that a page decoded as one stream has a single part whatever n_strips()
    // says.
    return compose(decoded, info, by_plane ? 1u : info.n_strips(), extra);
}

}  // namespace kel
