/*
 * Supplies encoders set up for pages bound for a PDF. Two are fax coders with fixed options; the
 * third lets an MRC command split the page into layers and codes the result as an AMF stream.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"
#include "kel/src/qvextension/pdf/public/kel_mrccommand.h"

namespace kel {

namespace {

// MH rows carry end-of-line codes and follow each other without padding to a byte boundary.
KEL_EncodeMHOption pdf_mh_option(KEL_Manager& manager) {
    KEL_EncodeMHOption option(manager);
    option.end_marker = true;
    option.eol_codes = true;
    option.byte_aligned = false;
    return option;
}

KEL_EncodeMMROption pdf_mmr_option(KEL_Manager& manager) {
    KEL_EncodeMMROption option(manager);
    option.end_marker = true;
    option.byte_aligned = false;
    return option;
}

}  // namespace

KEL_WritePDFOption::EncodeMH::EncodeMH(KEL_Manager& manager)
    : KEL_EncodeMH(manager, pdf_mh_option(manager)) {}

KEL_WritePDFOption::EncodeMMR::EncodeMMR(KEL_Manager& manager)
    : KEL_EncodeMMR(manager, pdf_mmr_option(manager)) {}

KEL_WritePDFOption::EncodeAMF::EncodeAMF(KEL_Manager& manager, KEL_MRCCommand* command,
                                         unsigned x_resolution, unsigned y_resolution)
    : KEL_Encode(manager),
      command_(command),
      x_resolution_(x_resolution),
      y_resolution_(y_resolution) {
    // A constructor cannot return failure, so the missing command is reported here and engine()
    // later returns null.
    if (command_ == nullptr) {
        manager.status(KEL_ERROR_INVALID_PARAM, "EncodeAMF::EncodeAMF()", __FILE__, __LINE__);
    }
}

const KEL_EncodeType* KEL_WritePDFOption::EncodeAMF::type() const {
    // The type by which KEL_WritePDFCode knows a layered stream and counts its layers for a
    // linearized file.
    return KEL_EncodeType::qv_mrcs();
}

KEL_Engine* KEL_WritePDFOption::EncodeAMF::engine(KEL_Engine* upstream) {
    if (command_ == nullptr) return nullptr;
    KEL_MLTImage* image = command_->segment(upstream, static_cast<double>(x_resolution_),
                                            static_cast<double>(y_resolution_));
    // Without a layered image there is nothing to code; the same resolutions serve the splitting
    // and the AMF option.
    if (image == nullptr) return nullptr;
    const KEL_WriteAMFOption amf(x_resolution_, y_resolution_, 0);
    return KEL_MLTImageToAMF(manager()).engine(image, amf);
}

}  // namespace kel
