/*
 * Turns an image header and a chosen encoder into the TIFF attributes of a page. set_attributes()
 * drives the work: attributes_from_header() fills in size, samples, photometric value and colour
 * map, and attributes_from_option() then adds compression and the strip arrays. That order
 * matters, because the second step reads the image length and photometric value set by the first.
 * copy_from() instead takes over a ready set of attributes and remembers which JPEG compression it
 * used. A step that fails reports a status to the manager and returns false.
 */
#include "kel/src/core/tiff/public/kel_writetiffoption.h"

#include <algorithm>
#include <cstring>

#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

using Photometric = KEL_TIFFAttributes::PhotometricInterpretation;

// The PhotometricInterpretation of a colour type; false for those TIFF has none for.
bool photometric_of(const KEL_ColorType* type, bool has_palette, Photometric& value) {
    // Without a match, value is left as it was, so the caller keeps its earlier photometric value.
    struct Entry {
        const KEL_ColorType* type;
        std::uint32_t code;
    };
    const Entry table[] = {
        {KEL_ColorType::gray(), 1},   {KEL_ColorType::gray_reverse(), 0},
        {KEL_ColorType::s_rgb(), 2},  {KEL_ColorType::adobe_rgb(), 2},
        {KEL_ColorType::cmy(), 5},    {KEL_ColorType::cmyk(), 5},
        {KEL_ColorType::lstar(), 10}, {KEL_ColorType::icc_lab(), 9},
        {KEL_ColorType::ycbcr(), 6},  {KEL_ColorType::itu_lab(), 10},
    };
    for (const Entry& entry : table) {
        if (entry.type == type) {
            // Samples that index a palette need code 3 in place of the RGB code 2; the other
            // colour types ignore the palette.
            const bool palette = entry.code == 2 && has_palette;
            value = static_cast<Photometric>(palette ? 3u : entry.code);
            return true;
        }
    }
    return false;
}

// The colour types for which attributes_from_header() has to supply subsampling factors.
bool is_lab_or_ycbcr(const KEL_ColorType* type) {
    return type == KEL_ColorType::icc_lab() || type == KEL_ColorType::itu_lab() ||
           type == KEL_ColorType::ycbcr();
}

}  // namespace

KEL_WriteTIFFOption::KEL_WriteTIFFOption(KEL_Manager& manager, unsigned int x_res,
                                         unsigned int y_res, KEL_Encode* encode_operation,
                                         EndianType order)
    : KEL_Utility(manager),
      KEL_TIFFAttributes(manager),
      byte_order(order),
      encode(encode_operation) {
    // Resolutions are stored as ratios over one, so 300 becomes 300/1.
    x_resolution = KEL_TIFFRational<unsigned int>(x_res, 1, true);
    y_resolution = KEL_TIFFRational<unsigned int>(y_res, 1, true);
}

// The encoder itself is not duplicated: the copy refers to the same one as the original.
KEL_WriteTIFFOption::KEL_WriteTIFFOption(const KEL_WriteTIFFOption& other)
    : KEL_Utility(other),
      KEL_TIFFAttributes(other),
      byte_order(other.byte_order),
      encode(other.encode),
      jpeg_compression(other.jpeg_compression) {}

KEL_WriteTIFFOption& KEL_WriteTIFFOption::operator=(const KEL_WriteTIFFOption& other) {
    if (this != &other) {
        KEL_TIFFAttributes::operator=(other);
        byte_order = other.byte_order;
        encode = other.encode;
        jpeg_compression = other.jpeg_compression;
    }
    return *this;
}

KEL_WriteTIFFOption* KEL_WriteTIFFOption::create(KEL_Manager& manager, unsigned int x_res,
                                                 unsigned int y_res, KEL_Encode* encode_operation,
                                                 EndianType order) {
    return kel_construct<KEL_WriteTIFFOption>(manager, x_res, y_res, encode_operation, order);
}

// byte_order and encode keep their present values; only the TIFF attributes and the JPEG choice
// change.
bool KEL_WriteTIFFOption::copy_from(const KEL_TIFFAttributes& attributes) {
    // Remembered apart from compression, because attributes_from_option() resets that field and
    // later chooses between the two JPEG codes from this one.
    jpeg_compression = attributes.compression == compression_ojpeg ? 6u : 7u;
    KEL_TIFFAttributes::operator=(attributes);
    // The assignment gives no result to test, so comparing afterwards is how an incomplete copy is
    // noticed; it is reported as lack of memory.
    if (*this != attributes) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY,
                                      "KEL_WriteTIFFOption::copy_from()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// No encoder means the data is written raw.
const KEL_EncodeType* KEL_WriteTIFFOption::encode_type() const {
    return encode == nullptr ? KEL_EncodeType::raw() : encode->type();
}

// Both steps run even when the first fails, and their results are joined afterwards. Orientation
// and resolution unit get defaults only where unspecified, so values taken over by copy_from()
// survive.
bool KEL_WriteTIFFOption::set_attributes(const KEL_Header& header) {
    const bool from_header = attributes_from_header(header);
    const bool from_option = attributes_from_option();
    if (!from_header || !from_option) {
        return false;
    }
    if (orientation == orientation_unspecified) {
        orientation = orientation_top_left;
    }
    if (resolution_unit == resolution_unit_unspecified) {
        resolution_unit = resolution_unit_inch;
    }
    return true;
}

// Overwrites whatever an earlier page or copy_from() left in these fields. The subsampling is
// cleared first, so that it stays empty for colour types that do not need it.
bool KEL_WriteTIFFOption::attributes_from_header(const KEL_Header& header) {
    static const char* const text = "KEL_WriteTIFFOption::attributes_from_header()";
    ycbcr_subsampling.clear();
    image_width = static_cast<std::uint32_t>(header.width);
    image_length = static_cast<std::uint32_t>(header.height);
    samples_per_pixel = header.channels;
    if (!bits_per_sample.resize(header.channels, header.bits)) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, __FILE__, __LINE__);
        return false;
    }
    // Also sets elements that were there before the resize: going from one 1-bit channel to three
    // 8-bit channels must give {8, 8, 8}.
    std::fill(bits_per_sample.begin(), bits_per_sample.end(), header.bits);
    photometric_of(header.color_type(), !header.palette().is_empty(), photometric_interpretation);
    // Data that is not JPEG has no subsampled chroma, so the factors are 1 and 1. For JPEG the
    // choice is left to jpeg_from_option(), which knows the encoder's setting.
    if (is_lab_or_ycbcr(header.color_type()) && encode_type() != KEL_EncodeType::jpeg() &&
        !ycbcr_subsampling.resize(2, 1)) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, __FILE__, __LINE__);
        return false;
    }
    return palette2colormap(header.palette(), header.bits);
}

// Rearranges the palette from entry order into the TIFF ColorMap order of all reds, all greens,
// then all blues. bits is the sample depth of the image, whereas palette.bits is the width of a
// palette value. For 4-bit samples n is 16 and the map has 48 values; the green of entry 2 lands
// at 1 * 16 + 2 = 18.
bool KEL_WriteTIFFOption::palette2colormap(const KEL_Header::KEL_Palette& palette,
                                           unsigned int bits) {
    static const char* const text = "KEL_WriteTIFFOption::palette2colormap()";
    color_map.clear();
    if (palette.is_empty()) {
        return true;
    }
    // The limit of 16 keeps the shift valid and the map at no more than 196608 values. At least
    // three channels are needed because the loop reads channels 0 to 2; further ones are skipped.
    if (bits > 16 || palette.channels < 3 || (palette.bits != 8 && palette.bits != 16)) {
        KEL_Utility::manager().status(KEL_ERROR_INVALID_PARAM, text, __FILE__, __LINE__);
        return false;
    }
    const std::uint32_t n = 1u << bits;
    // The map was cleared above, so colours the palette does not supply stay zero.
    if (!color_map.resize(3u * n, 0)) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, __FILE__, __LINE__);
        return false;
    }
    // Entries past 2^bits cannot be indexed by a sample: they are left out of the map.
    const std::uint32_t entries = std::min(palette.entries, n);
    const unsigned int value_bytes = palette.bits / 8u;
    const unsigned char* values = palette.values();
    for (std::uint32_t i = 0; i < entries; ++i) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            const unsigned char* at =
                values + (std::size_t{i} * palette.channels + c) * value_bytes;
            std::uint16_t value = 0;
            if (value_bytes == 1) {
                // Multiplying by 257 repeats the byte in both halves and spreads it over the full
                // 16-bit range: 255 becomes 65535 and 128 becomes 32896.
                value = static_cast<std::uint16_t>(*at * 257u);
            } else {
                // Copied bytewise because the address need not be aligned for a 16-bit read; the
                // value is taken in the machine's own byte order.
                std::memcpy(&value, at, 2);
            }
            color_map[c * n + i] = value;
        }
    }
    return true;
}

// Needs a non-null encoder and the image length and photometric value from
// attributes_from_header().
bool KEL_WriteTIFFOption::jpeg_from_option() {
    static const char* const text = "KEL_WriteTIFFOption::attributes_from_option()";
    if (jpeg_compression == 7) {
        compression = compression_jpeg;
    } else {
        compression = compression_ojpeg;
        // Old-style JPEG is laid out as one strip covering the page, whatever strip height was
        // asked for.
        rows_per_strip = image_length;
    }
    // Other colour types carry no subsampling, so the array stays as the header step left it,
    // empty.
    if (photometric_interpretation != photometric_ycbcr &&
        photometric_interpretation != photometric_icclab &&
        photometric_interpretation != photometric_itulab) {
        return true;
    }
    if (!ycbcr_subsampling.resize(2, 1)) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY, text, __FILE__, __LINE__);
        return false;
    }
    const auto* settings = dynamic_cast<const KEL_EncodeJPEGAttributes*>(encode->option());
    // An encoder without JPEG settings is described as 4:2:2.
    const KEL_JPEGTypes::JPEG_SubSampling sampling =
        settings != nullptr ? settings->subsampling() : KEL_JPEGTypes::sampling_422;
    struct Entry {
        KEL_JPEGTypes::JPEG_SubSampling code;
        unsigned short horizontal, vertical;
    };
    static constexpr Entry table[] = {{KEL_JPEGTypes::sampling_444, 1, 1},
                                      {KEL_JPEGTypes::sampling_422, 2, 1},
                                      {KEL_JPEGTypes::sampling_420, 2, 2},
                                      {KEL_JPEGTypes::sampling_411, 4, 1}};
    // Translates the setting into horizontal and vertical factors: 4:2:0 gives 2 and 2, 4:1:1
    // gives 4 and 1. A setting not in the table is refused.
    for (const Entry& entry : table) {
        if (entry.code == sampling) {
            ycbcr_subsampling[0] = entry.horizontal;
            ycbcr_subsampling[1] = entry.vertical;
            return true;
        }
    }
    KEL_Utility::manager().status(
        KEL_ERROR_INVALID_PARAM,
        "KEL_WriteTIFFOption::attributes_from_option() - invalid subsampling.", __FILE__, __LINE__);
    return false;
}

// Chooses among the three fax compressions and refuses encoder settings that the chosen one cannot
// describe. It expects a non-null encoder of type MH, MR or MMR, which attributes_from_option()
// ensures.
bool KEL_WriteTIFFOption::ccitt_from_option() {
    const KEL_EncodeType* type = encode->type();
    const auto* flags = dynamic_cast<const KEL_CCITTOption*>(encode->option());
    const KEL_CCITTOption defaults;
    // An encoder without CCITT settings is judged by the defaults, so the tests below need no null
    // check.
    const KEL_CCITTOption& option = flags != nullptr ? *flags : defaults;
    const auto refuse = [&](const char* text) {
        KEL_Utility::manager().status(KEL_ERROR_INVALID_PARAM, text, __FILE__, __LINE__);
        return false;
    };
    if (type == KEL_EncodeType::mh()) {
        const auto* mh = dynamic_cast<const KEL_CCITTMHOption*>(flags);
        // Settings that are not specific to MH count as having EOL codes. With EOL codes the data
        // is T.4 and must finish with the end marker; without them it is the RLE form, whose rows
        // must be byte-aligned.
        if (mh == nullptr || mh->eol_codes) {
            if (!option.end_marker) {
                return refuse(
                    "KEL_WriteTIFFOption::attributes_from_option() - MHOtion, must rtc()==true");
            }
            compression = compression_ccitt_t4;
            // Bit value 4 tells the reader that fill bits make the EOL codes end on a byte
            // boundary.
            t4_options = static_cast<T4Options>(option.byte_aligned ? 4u : 0u);
            return true;
        }
        if (!option.byte_aligned) {
            return refuse(
                "KEL_WriteTIFFOption::attributes_from_option() - MH option's byte-aligned should "
                "be true.");
        }
        compression = compression_ccitt_rle;
        return true;
    }
    if (type == KEL_EncodeType::mr()) {
        if (!option.end_marker) {
            return refuse(
                "KEL_WriteTIFFOption::attributes_from_option() - MROtion, must rtc()==true");
        }
        compression = compression_ccitt_t4;
        // Bit value 1 marks two-dimensional coding, so MR gives 5 when byte-aligned and 1 when
        // not.
        t4_options = static_cast<T4Options>(1u + (option.byte_aligned ? 4u : 0u));
        return true;
    }
    // Only MMR gets this far. T.6 data is accepted without byte alignment and with its end marker.
    if (option.byte_aligned || !option.end_marker) {
        return refuse(
            "KEL_WriteTIFFOption::attributes_from_option() - MMROtion, must "
            "(byte_aligned()==false) && (eofb()==true)");
    }
    compression = compression_ccitt_t6;
    t6_options = T6Options{0};
    return true;
}

// Must follow attributes_from_header(), since it reads image_length.
bool KEL_WriteTIFFOption::attributes_from_option() {
    // Stays in force for a null encoder and for any type not matched below, such as raw.
    compression = compression_none;
    if (encode != nullptr) {
        const KEL_EncodeType* type = encode->type();
        bool described = true;
        if (type == KEL_EncodeType::jpeg()) {
            described = jpeg_from_option();
        } else if (type == KEL_EncodeType::pack_bits()) {
            compression = compression_packbits;
        } else if (type == KEL_EncodeType::mh() || type == KEL_EncodeType::mr() ||
                   type == KEL_EncodeType::mmr()) {
            described = ccitt_from_option();
        } else if (type == KEL_EncodeType::jbig()) {
            compression = compression_jbig;
        }
        if (!described) {
            return false;
        }
    }
    // This value stands for a single strip of unlimited height; the real image length replaces it
    // before the strips are counted.
    if (rows_per_strip == 0xFFFFFFFFu) {
        rows_per_strip = image_length;
    }
    // Counted only now, because both jpeg_from_option() and the replacement above can change
    // rows_per_strip. The two arrays must have one element per strip.
    const unsigned int strips = n_strips();
    if (!strip_offsets.resize(strips, 0) || !strip_byte_counts.resize(strips, 0) ||
        strip_offsets.size() != strips || strip_byte_counts.size() != strips) {
        KEL_Utility::manager().status(KEL_ERROR_NOT_ENOUGH_MEMORY,
                                      "KEL_WriteTIFFOption::attributes_from_option()", __FILE__,
                                      __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
