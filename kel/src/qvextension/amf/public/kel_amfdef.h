/*
 * Defines the numbers that stand for object types, colour spaces and compressions in the byte
 * stream, and declares the functions that map compressions and colour spaces to library
 * descriptors and back. The descriptors are handled by pointer, so forward declarations are enough
 * here.
 */
#pragma once

#include <cstdint>

namespace kel {

class KEL_ColorType;
class KEL_EncodeType;

// The codes of the layered-page byte stream and their library descriptors.
class KEL_AMFDef {
public:
    // The fixed 32-bit base lets a word from a stream be cast to the enum even when it matches no
    // enumerator.
    enum Type : std::uint32_t {
        unmasked_image = 1,
        masked_color = 2,
        unmasked_color = 3,
        palette = 101,
        thumbnail = 200,
        jbig2_dictionary = 201,
    };
    enum ColorSpace : std::uint32_t {
        no_color_space = 0,
        gray = 0x10001,
        gray_reverse = 0x10002,
        indexed = 0x10010,
        s_rgb = 0x30001,
        icc_lab = 0x30002,
        ycbcr = 0x30004,
        cmyk = 0x40001,
    };
    enum Compression : std::uint32_t {
        no_compression = 0,
        raw = 1,
        mh = 100,
        mmr = 110,
        mmr_byte_aligned = 111,
        jbig2 = 120,
        jpeg = 300,
        flate = 1000,
        reserved_1002 = 1002,
        reserved_first = 1010,
        reserved_last = 1015,
        flate_jpeg = 1300,
    };

    static const KEL_EncodeType* kel_encodetype(Compression compression);
    static const KEL_ColorType* kel_colortype(ColorSpace color_space);
    static Compression amf_compression(const KEL_EncodeType* type);
    static ColorSpace amf_colorspace(const KEL_ColorType* type);

    // 1002 and 1010 to 1015: valid in a stream, but no reader decodes them.
    static bool is_reserved(std::uint32_t compression) {
        // 1002 lies outside the range, so it is tested alone: 1012 is reserved, 1003 is not.
        return compression == reserved_1002 ||
               (compression >= reserved_first && compression <= reserved_last);
    }
};

}  // namespace kel
