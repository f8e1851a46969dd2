/*
 * Builds the chain of engines that writes one raw page into a PDF storage. engine() replaces a
 * palette the linearized writer cannot take, settles on an encoder, checks source and option
 * together, and puts the coder and then the sink on top. No page data is written until the
 * returned sink is executed. Bad arguments and unsupported sources give null and a status under
 * kEngine.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"

#include "kel/src/core/applypalette/public/kel_applypalette.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/flate/public/kel_encodeflate.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimpllinear.h"

namespace kel {

namespace {

constexpr const char* kEngine = "KEL_WritePDF::engine()";

bool raw_layout_is_carried(const KEL_Header& h) {
    const KEL_ColorType* c = h.color_type();
    // With a palette the colour type describes the palette's entries, so sRGB passes here although
    // plain 8-bit RGB rows are refused below.
    if (!h.palette().is_empty()) {
        return (h.bits == 8 || h.bits == 1) &&
               (c == KEL_ColorType::gray() || c == KEL_ColorType::s_rgb() ||
                c == KEL_ColorType::adobe_rgb() || c == KEL_ColorType::cmyk());
    }
    if (h.bits == 8) {
        return (h.channels == 4 && c == KEL_ColorType::cmyk()) ||
               (h.channels == 3 && c == KEL_ColorType::ycbcr()) ||
               (h.channels == 1 && c == KEL_ColorType::gray());
    }
    // One-bit single-channel pages pass only as gray_reverse; the same page marked gray is
    // refused.
    return h.bits == 1 && ((h.channels == 4 && c == KEL_ColorType::cmyk()) ||
                           (h.channels == 1 && c == KEL_ColorType::gray_reverse()));
}

// The CCITT flags a PDF CCITT filter can read.
bool encoder_is_carried(const KEL_Encode* encode) {
    // A missing encoder is no refusal, so check_src_condition() can be asked before one is chosen.
    if (encode == nullptr) return true;
    if (encode->type() == KEL_EncodeType::mh()) {
        // The cast yields null for a missing option or one of another class. Its flags cannot be
        // read then, so the encoder is refused.
        const auto* o = dynamic_cast<const KEL_EncodeMHOption*>(encode->option());
        return o != nullptr && o->end_marker && o->eol_codes && !o->byte_aligned;
    }
    if (encode->type() == KEL_EncodeType::mmr()) {
        const auto* o = dynamic_cast<const KEL_EncodeMMROption*>(encode->option());
        return o != nullptr && o->end_marker && !o->byte_aligned;
    }
    return true;
}

// The linearized writer carries no palette: an 8-bit indexed page with a gray or RGB palette
// goes as the colours it selects, gray or YCbCr rows for the JPEG coder. Other pages unchanged.
KEL_Engine* without_palette(KEL_Manager& manager, KEL_Engine* upstream,
                            KEL_WritePDFStorage* storage) {
    const KEL_Header& h = *upstream->header();
    const KEL_Header::KEL_Palette& p = h.palette();
    // The colour type must fit the palette's channels, sRGB for three and gray for one. An Adobe
    // RGB or CMYK palette therefore goes on unchanged.
    if (p.is_empty() || dynamic_cast<KEL_WritePDFStorageImplLinear*>(storage) == nullptr ||
        h.bits != 8 || p.bits != 8 || (p.channels != 1 && p.channels != 3) ||
        h.color_type() != (p.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray())) {
        return upstream;
    }
    KEL_Engine* colours = KEL_ApplyPalette(manager).engine(upstream);
    if (colours == nullptr || p.channels == 1) return colours;
    // Needed because three 8-bit channels are only carried as YCbCr; the sRGB result of the
    // palette step would be refused.
    return KEL_ColorSpace(manager).engine(colours, KEL_ColorType::ycbcr());
}

}  // namespace

bool KEL_WritePDF::check_src_condition(const KEL_Header& header,
                                       const KEL_WritePDFOption& option) const {
    const unsigned r = option.rotate_angle();
    // The angle is not reduced to one turn, so 360 is refused although it equals 0.
    return header.encode_type() == KEL_EncodeType::raw() &&
           header.data_type() == KEL_DataType::u_integer_id && raw_layout_is_carried(header) &&
           (r == 0 || r == 90 || r == 180 || r == 270) && encoder_is_carried(option.encode());
}

KEL_Encode* KEL_WritePDF::default_encoder(const KEL_Header& h) {
    if (!h.palette().is_empty()) {
        // Flate is lossless, which indexed rows need: a changed index would select an unrelated
        // colour.
        return h.bits == 8 || h.bits == 1 ? KEL_EncodeFlate::create(manager()) : nullptr;
    }
    // The colour type is not looked at here. An 8-bit RGB page gets a JPEG encoder and is then
    // refused by check_src_condition().
    if (h.bits == 8 && (h.channels == 1 || h.channels == 3)) {
        return KEL_EncodeJPEG::create(manager());
    }
    if (h.channels == 4 && (h.bits == 8 || h.bits == 1)) return KEL_EncodeFlate::create(manager());
    if (h.bits == 1 && h.channels == 1) return KEL_WritePDFOption::EncodeMMR::create(manager());
    return nullptr;
}

KEL_Engine* KEL_WritePDF::engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage) {
    return engine(upstream, storage, KEL_WritePDFOption());
}

KEL_Engine* KEL_WritePDF::engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage,
                                 const KEL_WritePDFOption& option) {
    const KEL_Header* header = upstream != nullptr ? upstream->header() : nullptr;
    if (header == nullptr || storage == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    upstream = without_palette(manager(), upstream, storage);
    // Read again because the palette step may have returned a different engine, whose header has
    // other channels and colour type.
    header = upstream != nullptr ? upstream->header() : nullptr;
    if (header == nullptr) return nullptr;
    // A copy, so that the caller's option never points to the encoder that is destroyed below.
    KEL_WritePDFOption working(option);
    KEL_Encode* chosen = nullptr;
    if (working.encode() == nullptr) {
        chosen = default_encoder(*header);
        if (chosen == nullptr) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
            return nullptr;
        }
        working.encode(chosen);
    }
    KEL_Engine* result = nullptr;
    // Comes after the choice of encoder, so that its CCITT flags are checked along with the
    // layout.
    if (!check_src_condition(*header, working)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
    } else if (KEL_Engine* coded = working.encode()->engine(upstream); coded != nullptr) {
        result = KEL_WritePDFCode(manager()).engine(coded, storage, working);
    }
    // Reached after a refusal as well as a success. chosen is null when the option brought its own
    // encoder, which belongs to the caller. The engines in result go on without the encoder that
    // built them.
    kel_destroy(chosen);
    return result;
}

}  // namespace kel
