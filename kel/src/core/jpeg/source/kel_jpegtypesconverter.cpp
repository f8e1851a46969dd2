/*
 * Maps subsampling and colour types to the numbers qvjpeg takes, each with a fallback for what has
 * none.
 */
#include "kel/src/core/jpeg/public/kel_jpegtypes.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace kel {

bool KEL_JPEGTypesConverter::kel_to_qvjpeg_subsampling(KEL_JPEGTypes::JPEG_SubSampling code,
                                                       std::uint32_t& out) const {
    switch (code) {
        case KEL_JPEGTypes::sampling_444:
        case KEL_JPEGTypes::sampling_422:
        case KEL_JPEGTypes::sampling_420:
        case KEL_JPEGTypes::sampling_411:
            // The enumerator's own value is handed on, so these four must stay numerically equal
            // to the codec's codes.
            out = code;
            return true;
        default:
            out = KEL_JPEGTypes::sampling_444;
            return false;
    }
}

int KEL_JPEGTypesConverter::kel_to_qvjpeg_colortype(const KEL_ColorType* color) const {
    struct Code {
        const KEL_ColorType* type;
        int code;
    };
    const Code codes[] = {{KEL_ColorType::gray(), 4},      {KEL_ColorType::gray_reverse(), 5},
                          {KEL_ColorType::lstar(), 6},     {KEL_ColorType::s_rgb(), 1},
                          {KEL_ColorType::adobe_rgb(), 1}, {KEL_ColorType::ycbcr(), 2},
                          {KEL_ColorType::itu_lab(), 3},   {KEL_ColorType::icc_lab(), 9},
                          {KEL_ColorType::cmy(), 8},       {KEL_ColorType::cmyk(), 7}};
    for (const Code& c : codes) {
        // Types match by address, not by content. Null or an unlisted type falls through to 99999,
        // and both RGB types give 1, so a code does not lead back to one type.
        if (color != nullptr && color == c.type) {
            return c.code;
        }
    }
    return 99999;
}

}  // namespace kel
