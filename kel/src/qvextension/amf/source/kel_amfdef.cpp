/*
 * Translates between the numeric codes stored in AMF records and the library's shared encode-type
 * and color-type objects, in both directions. Types are recognised by pointer, so a caller must
 * pass the objects that the KEL_EncodeType and KEL_ColorType accessors return. Input without a
 * match ends in unknown() one way and in no_compression or no_color_space the other.
 */
#include "kel/src/qvextension/amf/public/kel_amfdef.h"

#include <initializer_list>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"

namespace kel {

const KEL_EncodeType* KEL_AMFDef::kel_encodetype(Compression compression) {
    switch (compression) {
        case raw:
            return KEL_EncodeType::raw();
        case mh:
            return KEL_EncodeType::mh();
        // Both MMR codes share one type, so the byte alignment is lost here and a reader has to
        // look at the code itself.
        case mmr:
        case mmr_byte_aligned:
            return KEL_EncodeType::mmr();
        case jbig2:
            return KEL_EncodeType::jbig2();
        case jpeg:
            return KEL_EncodeType::jpeg();
        // The JPEG inside the Flate stream is not visible in the result; only the outer layer is
        // named.
        case flate:
        case flate_jpeg:
            return KEL_EncodeType::flate();
        default:
            return KEL_EncodeType::unknown();
    }
}

const KEL_ColorType* KEL_AMFDef::kel_colortype(ColorSpace color_space) {
    switch (color_space) {
        case gray:
            return KEL_ColorType::gray();
        case gray_reverse:
            return KEL_ColorType::gray_reverse();
        case s_rgb:
            return KEL_ColorType::s_rgb();
        case icc_lab:
            return KEL_ColorType::icc_lab();
        case ycbcr:
            return KEL_ColorType::ycbcr();
        case cmyk:
            return KEL_ColorType::cmyk();
        default:
            return KEL_ColorType::unknown();
    }
}

// Reverse lookup that returns the plain code only: mmr() gives mmr, never mmr_byte_aligned, and
// flate() gives flate, never flate_jpeg.
KEL_AMFDef::Compression KEL_AMFDef::amf_compression(const KEL_EncodeType* type) {
    const struct {
        const KEL_EncodeType* type;
        Compression code;
    } table[] = {{KEL_EncodeType::raw(), raw},   {KEL_EncodeType::mh(), mh},
                 {KEL_EncodeType::mmr(), mmr},   {KEL_EncodeType::jbig2(), jbig2},
                 {KEL_EncodeType::jpeg(), jpeg}, {KEL_EncodeType::flate(), flate}};
    for (const auto& entry : table) {
        if (entry.type == type) {
            return entry.code;
        }
    }
    return no_compression;
}

KEL_AMFDef::ColorSpace KEL_AMFDef::amf_colorspace(const KEL_ColorType* type) {
    // Running the forward mapping over each code keeps both directions in step. A space added to
    // kel_colortype() must be added to this list too; indexed is absent and so is never returned.
    for (ColorSpace code : {gray, gray_reverse, s_rgb, icc_lab, ycbcr, cmyk}) {
        if (kel_colortype(code) == type) {
            return code;
        }
    }
    return no_color_space;
}

}  // namespace kel
