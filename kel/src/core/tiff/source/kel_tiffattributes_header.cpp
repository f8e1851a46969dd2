// The page's tag set as an image descriptor: encode and colour types, palette, header.
#include <cstddef>

#include "kel/src/core/tiff/public/kel_tiffattributes.h"

namespace kel {

// An unset compression counts as uncompressed data, so a page without the tag still gets raw().
// Codes outside the list, 0 and 34712 among them, come back as unknown() and not as a null
// pointer.
const KEL_EncodeType* KEL_TIFFAttributes::compression_to_encodetype() const {
    switch (compression) {
        case compression_unspecified:
        case compression_none:
            return KEL_EncodeType::raw();
        case compression_ccitt_rle:
            return KEL_EncodeType::mh();
        case compression_ccitt_t4:
            // Only the two-dimensional bit decides here. With t4_options 1 the page is mr(), while
            // with 4 that bit is clear and the page is mh(), the same as plain CCITT RLE.
            return (t4_options & t4_two_dimensional) != 0 ? KEL_EncodeType::mr()
                                                          : KEL_EncodeType::mh();
        case compression_ccitt_t6:
            return KEL_EncodeType::mmr();
        case compression_lzw:
            return KEL_EncodeType::lzw();
        case compression_ojpeg:
        case compression_jpeg:
            return KEL_EncodeType::jpeg();
        case compression_adobe_deflate:
        case compression_deflate:
            return KEL_EncodeType::flate();
        case compression_jbig:
            return KEL_EncodeType::jbig();
        case compression_jbig_color:
            return KEL_EncodeType::jbigcolor();
        case compression_packbits:
            return KEL_EncodeType::pack_bits();
        default:
            return KEL_EncodeType::unknown();
    }
}

const KEL_ColorType* KEL_TIFFAttributes::photometric_to_colortype() const {
    const bool one_sample = samples_per_pixel == 1;
    switch (photometric_interpretation) {
        case photometric_min_is_white:
            return KEL_ColorType::gray_reverse();
        case photometric_min_is_black:  // CCITT codes too: they carry sample values, not colours
            return KEL_ColorType::gray();
        case photometric_rgb:
        case photometric_palette:
            return KEL_ColorType::s_rgb();
        case photometric_mask:
            return KEL_ColorType::gray();
        case photometric_separated:
            // Exactly three samples mean cmy(). Any other count, including an unset one, is taken
            // as cmyk().
            return samples_per_pixel == 3 ? KEL_ColorType::cmy() : KEL_ColorType::cmyk();
        case photometric_ycbcr:
            return KEL_ColorType::ycbcr();
        case photometric_cielab:
        case photometric_icclab:
            return one_sample ? KEL_ColorType::lstar() : KEL_ColorType::icc_lab();
        case photometric_itulab:
            return one_sample ? KEL_ColorType::lstar() : KEL_ColorType::itu_lab();
        default:
            return KEL_ColorType::unknown();
    }
}

// The palette is emptied first, so a page without a usable map returns true with an empty palette
// and not with the caller's old one. False means that the buffer could not be had or that the
// palette did not take the values.
bool KEL_TIFFAttributes::colormap_to_palette(KEL_Header::KEL_Palette& palette) const {
    const KEL_Header::KEL_Palette empty(manager);
    palette.copy_from(empty);
    if (photometric_interpretation != photometric_palette) return true;
    // The map holds all reds, then all greens, then all blues, so a third of its size is the entry
    // count: 768 values give n = 256. Fewer than three values give 0, which is treated as no map.
    const auto n = static_cast<std::uint32_t>(color_map.size() / 3);
    if (n == 0) return true;
    const std::uint64_t limit = palette_entry_limit();
    // A map may hold more entries than a sample can index. With 4-bit samples and n = 256 the
    // limit is 16, so 16 entries are taken, while the planes still start n values apart.
    const auto entries = static_cast<std::uint32_t>(n <= limit ? n : limit);
    const unsigned int bytes = 3 * entries;
    auto* data = static_cast<unsigned char*>(manager.allocate(bytes));
    if (data == nullptr) return false;
    // Each plane of the map holds n values, however many of them are used.
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The map's values have 16 bits and the palette's 8, so the high byte is kept: 0x1234
        // becomes 0x12.
        data[3 * std::size_t{i}] = static_cast<unsigned char>(color_map[i] >> 8);
        data[3 * std::size_t{i} + 1] = static_cast<unsigned char>(color_map[n + i] >> 8);
        data[3 * std::size_t{i} + 2] =
            static_cast<unsigned char>(color_map[2 * std::size_t{n} + i] >> 8);
    }
    palette.bits = 8;
    palette.channels = 3;
    palette.entries = entries;
    const bool taken = palette.value(data, bytes);
    // The buffer belongs to this method and is released whether or not the palette took the
    // values.
    manager.deallocate(data);
    return taken;
}

bool KEL_TIFFAttributes::attributes_to_header(KEL_Header& header) const {
    header.width = image_width;
    header.height = image_length;
    header.color_type(photometric_to_colortype());
    header.data_type(KEL_DataType::u_integer_id);
    header.encode_type(compression_to_encodetype());
    header.bits = first_bits_per_sample();
    KEL_Header::KEL_Palette palette(manager);
    if (!colormap_to_palette(palette) || !header.palette(palette)) return false;
    // With extra samples the colour type no longer describes the whole pixel. This has to come
    // before the channel count is chosen: an RGB page with one extra sample then reports its 4
    // samples, not the 3 channels of s_rgb().
    if (!extra_samples.empty()) header.color_type(KEL_ColorType::unknown());
    if (header.color_type() == KEL_ColorType::unknown()) {
        header.channels = samples_per_pixel;
    } else if (!header.palette().is_empty()) {
        // A palette page has the colour type s_rgb(), which describes the palette's colours. Its
        // pixels hold one index each, so the channel count cannot be taken from the colour type.
        header.channels = 1;
    } else {
        header.channels = header.color_type()->channels();
    }
    return true;
}

}  // namespace kel
