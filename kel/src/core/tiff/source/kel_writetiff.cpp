/*
 * Builds the chain that writes one page to a TIFF file: an inversion where the coder needs it, the
 * option's encoder, and the engine from KEL_WriteTIFFCode that works on the page storage. The
 * overloads all end in the one taking a KEL_WriteTIFFStorage and an option, which works on a copy
 * of that option. To put several pages in one file, a caller passes the same KEL_WriteTIFFStorage
 * for each; the overloads on a plain output storage create one per call.
 */
#include "kel/src/core/tiff/public/kel_writetiff.h"

#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/operation/public/kel_notqvrle.h"
#include "kel/src/core/tiff/public/kel_writetiffcode.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {

namespace {

constexpr unsigned int default_resolution = 300;

}  // namespace

KEL_Engine* KEL_WriteTIFF::engine(KEL_Engine* previous, KEL_OutputStorage* storage) {
    const KEL_WriteTIFFOption option(manager(), default_resolution, default_resolution, nullptr,
                                     KEL_TIFFImageFileHeader::little_endian);
    return engine(previous, storage, option);
}

KEL_Engine* KEL_WriteTIFF::engine(KEL_Engine* previous, KEL_WriteTIFFStorage* tiff_storage) {
    const KEL_WriteTIFFOption option(manager(), default_resolution, default_resolution, nullptr,
                                     KEL_TIFFImageFileHeader::little_endian);
    return engine(previous, tiff_storage, option);
}

KEL_Engine* KEL_WriteTIFF::engine(KEL_Engine* previous, KEL_OutputStorage* storage,
                                  const KEL_WriteTIFFOption& option) {
    // Should this give null, the overload called next records the invalid parameter.
    KEL_WriteTIFFStorage* pages = KEL_WriteTIFFStorage::create(manager(), storage);
    KEL_Engine* result = engine(previous, pages, option);
    kel_destroy(pages);
    return result;
}

// Clears the fields that describe one particular page, so that an option filled for another page
// cannot pass its sizes, offsets or tables on to this one. The encoder, byte order and resolution
// are not touched.
void KEL_WriteTIFF::reset_page_attributes(KEL_WriteTIFFOption& option) {
    option.image_width = 0;
    option.image_length = 0;
    option.samples_per_pixel = 0;
    option.compression = KEL_TIFFAttributes::compression_unspecified;
    option.t4_options = KEL_TIFFAttributes::T4Options{0};
    option.t6_options = KEL_TIFFAttributes::T6Options{0};
    // The TIFF default for rows per strip: the whole image is one strip.
    option.rows_per_strip = 0xFFFFFFFFu;
    option.bits_per_sample.clear();
    option.strip_offsets.clear();
    option.strip_byte_counts.clear();
    option.jpeg_tables.clear();
    option.color_map.clear();
    option.sub_ifds.clear();
    option.jpeg_interchange_format = 0;
    option.jpeg_interchange_format_length = 0;
    option.photometric_interpretation = KEL_TIFFAttributes::photometric_unspecified;
}

KEL_Engine* KEL_WriteTIFF::engine(KEL_Engine* previous, KEL_WriteTIFFStorage* tiff_storage,
                                  const KEL_WriteTIFFOption& option) {
    static const char* const text = "KEL_WriteTIFF::engine()";
    if (previous == nullptr || tiff_storage == nullptr || previous->header() == nullptr ||
        tiff_storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, text, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_WriteTIFFOption working(option);
    reset_page_attributes(working);
    // A later page's 16-bit samples follow the file's byte order, not the page's own.
    working.byte_order = tiff_storage->byte_order_for(working.byte_order);
    // Comes after the byte order is settled, because the PackBits rule depends on the order the
    // file really uses and not on the one the page asked for.
    if (!check_src_condition(*previous->header(), working)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, text, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Engine* coded = create_engine(*previous, *tiff_storage, working);
    KEL_WriteTIFFCodeOption code_option(manager());
    code_option = working;
    return KEL_WriteTIFFCode(manager()).engine(coded, tiff_storage, code_option);
}

bool KEL_WriteTIFF::check_src_condition(const KEL_Header& header,
                                        const KEL_WriteTIFFOption& option) const {
    const KEL_EncodeType* stream = header.encode_type();
    if (stream != KEL_EncodeType::raw() && stream != KEL_EncodeType::qv_rle()) {
        return false;
    }
    const KEL_EncodeType* coder = option.encode_type();
    // A coder type of raw stores the stream as it comes, so a qv_rle stream would end up in the
    // file undecoded.
    if (coder == KEL_EncodeType::raw() && stream != KEL_EncodeType::raw()) {
        return false;
    }
    // Once 16-bit samples are packed, their bytes can no longer be swapped, so PackBits is
    // accepted for them in little endian only. Other depths and coders pass.
    return !(header.bits == 16 && coder == KEL_EncodeType::pack_bits() &&
             option.byte_order != KEL_TIFFImageFileHeader::little_endian);
}

// Inverts a gray page and labels it gray_reverse. A raw stream gets both from KEL_ColorSpace; a
// run-length stream is inverted by KEL_NotQVRLE and stays in its coded form.
KEL_Engine* KEL_WriteTIFF::white_is_zero(KEL_Engine& previous) {
    const KEL_Header& header = *previous.header();
    if (header.encode_type() == KEL_EncodeType::raw()) {
        return KEL_ColorSpace(manager()).engine(&previous, KEL_ColorType::gray_reverse());
    }
    KEL_Engine* inverted = KEL_NotQVRLE(manager()).engine(&previous);
    if (inverted == nullptr) {
        return nullptr;
    }
    // The run-length inversion is followed by a change of label: a copy of its header gets the new
    // colour type and is put in front of the same data.
    KEL_Header relabelled(manager());
    if (!relabelled.copy_from(*inverted->header()) ||
        !relabelled.color_type(KEL_ColorType::gray_reverse())) {
        return nullptr;
    }
    return KEL_RewriteHeader(manager()).engine(inverted, relabelled);
}

KEL_Engine* KEL_WriteTIFF::create_engine(KEL_Engine& previous, KEL_WriteTIFFStorage&,
                                         KEL_WriteTIFFOption& option) {
    KEL_Engine* stream = &previous;
    // Without an encoder the previous engine itself supplies the strip.
    if (option.encode == nullptr) {
        return stream;
    }
    const KEL_EncodeType* coder = option.encode->type();
    const bool bilevel_coder = coder == KEL_EncodeType::mh() || coder == KEL_EncodeType::mr() ||
                               coder == KEL_EncodeType::mmr() || coder == KEL_EncodeType::jbig();
    // The bilevel coders are fed pages in which 0 is white, while gray has 0 as black. A page that
    // is already gray_reverse goes to the encoder unchanged.
    if (bilevel_coder && previous.header()->color_type() == KEL_ColorType::gray()) {
        stream = white_is_zero(previous);
        if (stream == nullptr) {
            return nullptr;
        }
    }
    return option.encode->engine(stream);
}

}  // namespace kel
