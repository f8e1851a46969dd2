#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

namespace {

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

}  // namespace kel
