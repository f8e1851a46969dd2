/*
 * Turns a finished conversion plan into engines appended to a chain. The plan's method_ picks one
 * stage or two, and its tables, matrix and intermediate colour type supply what those stages need.
 * In the two-stage methods the first engine converts to via_color_type_ and becomes the input of
 * the second, which ends at the target. A null engine means that the conversion could not be
 * built.
 */
#include "kel/src/core/colorspace/public/kel_colorspaceconverter.h"

#include "kel/src/core/colormatrix/public/kel_colormatrix.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/colorspace/public/kel_colorspaceconverterptop.h"
#include "kel/src/core/colorspace/public/kel_colorspacegraytorgb.h"
#include "kel/src/core/colorspace/public/kel_csutility.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/core/dlut/public/kel_dlut.h"
#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/core/operation/public/kel_not.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {

namespace cs = colorspace_status;

namespace {

// The plan's 1-D table through the table operation, one table per channel of color.
KEL_Engine* lut_stage(KEL_Manager& manager, KEL_Engine* previous, const KEL_ColorType* color,
                      unsigned short bits, const KEL_CsUtility& plan) {
    KEL_LutData record(manager);
    record.bits = bits;
    record.channels = color->channels();
    // One entry for each possible sample value: 256 at 8 bits and 65536 at 16.
    record.entries = std::uint32_t{1} << bits;
    // The plan sizes its table for exactly this record.
    record.value(plan.lut_, static_cast<unsigned int>(plan.lut_size_));
    return KEL_Lut(manager).engine(previous, record, color);
}

}  // namespace

// previous and its header must not be null, since the depth is read from them before any stage is
// built.
KEL_Engine* KEL_ColorSpaceConverter::engine(KEL_Engine* previous, const KEL_ColorType* target,
                                            const KEL_CsUtility& plan) {
    // Values beyond special are refused before the header is read. This also keeps them out of the
    // default branch below, which would treat them as special.
    if (plan.method_ > KEL_CsUtility::special) {
        return nullptr;
    }
    const unsigned short bits = previous->header()->bits;
    switch (plan.method_) {
        case KEL_CsUtility::lut:
            return engine_lut(previous, target, bits, plan);
        case KEL_CsUtility::matrix:
            return engine_matrix(previous, target, bits, plan);
        case KEL_CsUtility::dlut:
            return engine_dlut(previous, target, bits, plan);
        // The matrix stage is labelled with the intermediate type, and the table stage then sets
        // the target. Both use the depth read from the original input.
        case KEL_CsUtility::matrix_lut: {
            KEL_Engine* first = engine_matrix(previous, plan.via_color_type_, bits, plan);
            return lut_stage(manager(), first, target, bits, plan);
        }
        // Here the table comes first. If that stage fails, first is null, and engine_matrix tests
        // for this before it reads a header.
        case KEL_CsUtility::lut_matrix: {
            KEL_Engine* first = lut_stage(manager(), previous, plan.via_color_type_, bits, plan);
            return engine_matrix(first, target, bits, plan);
        }
        case KEL_CsUtility::rewrite_not:
            return engine_relabel(previous, target, true);
        case KEL_CsUtility::ptop:
            return KEL_ColorSpaceConverterPtoP(manager()).engine(previous, target);
        case KEL_CsUtility::rewrite:
            return engine_relabel(previous, target, false);
        // Only the leg to the intermediate type is done point by point. The rest is handed to
        // KEL_ColorSpace as a conversion of its own, from the intermediate type to the target.
        case KEL_CsUtility::ptop_colorspace: {
            KEL_Engine* first =
                KEL_ColorSpaceConverterPtoP(manager()).engine(previous, plan.via_color_type_);
            return KEL_ColorSpace(manager()).engine(first, target);
        }
        case KEL_CsUtility::colorspace_ptop: {
            KEL_Engine* first = KEL_ColorSpace(manager()).engine(previous, plan.via_color_type_);
            return KEL_ColorSpaceConverterPtoP(manager()).engine(first, target);
        }
        default:
            return engine_special(previous, target);
    }
}

KEL_Engine* KEL_ColorSpaceConverter::engine_matrix(KEL_Engine* previous,
                                                   const KEL_ColorType* target, unsigned short bits,
                                                   const KEL_CsUtility& plan) {
    KEL_ColorMatrix operation(manager());
    // previous may be the failed first stage of a two-stage plan. There is then no colour type to
    // read, so the call goes on without offsets and leaves the null input to the matrix operation.
    if (previous == nullptr || previous->header() == nullptr) {
        return operation.engine(previous, plan.matrix_, nullptr, nullptr, target, bits <= 8);
    }
    // The chroma channels of YCbCr are centred on half the range, 128 at 8 bits and 32768 at 16,
    // whereas the matrix works around zero. The offset is thus (0, -128, -128) when coming from
    // 8-bit YCbCr and (0, 128, 128) when going to it.
    const double half = static_cast<double>(1u << (bits - 1));
    const bool from_ycbcr = previous->header()->color_type() == KEL_ColorType::ycbcr();
    // At most one side gets an offset, and the source wins: with YCbCr on both sides only the
    // negative one is used.
    const bool to_ycbcr = !from_ycbcr && target == KEL_ColorType::ycbcr();
    KEL_Vector<double> offset(manager());
    if (from_ycbcr || to_ycbcr) {
        const double sign = from_ycbcr ? -1.0 : 1.0;
        // A failed append leaves the vector short; the matrix engine refuses it.
        if (offset.push_back(0.0) && offset.push_back(sign * half)) {
            offset.push_back(sign * half);
        }
    }
    // The single vector goes into the first offset argument for a YCbCr source and into the second
    // for a YCbCr target. The unused one stays null.
    return operation.engine(previous, plan.matrix_, from_ycbcr ? &offset : nullptr,
                            to_ycbcr ? &offset : nullptr, target, bits <= 8);
}

KEL_Engine* KEL_ColorSpaceConverter::engine_lut(KEL_Engine* previous, const KEL_ColorType* target,
                                                unsigned short bits, const KEL_CsUtility& plan) {
    return lut_stage(manager(), previous, target, bits, plan);
}

// The same number of grid points, grids_1d_, holds for every plan, so a plan's dlut_ must have
// been built on that grid and with the target's channel count.
KEL_Engine* KEL_ColorSpaceConverter::engine_dlut(KEL_Engine* previous, const KEL_ColorType* target,
                                                 unsigned short bits, const KEL_CsUtility& plan) {
    return KEL_DLutTetrahedron(manager()).engine(
        previous, bits, target->channels(), KEL_CsUtility::grids_1d_, true, plan.dlut_, target);
}

KEL_Engine* KEL_ColorSpaceConverter::engine_special(KEL_Engine* previous,
                                                    const KEL_ColorType* target) {
    // Gray to sRGB is the one pair built here. Any other is recorded as not supported and gives
    // null.
    if (previous->header()->color_type() == KEL_ColorType::gray() &&
        target == KEL_ColorType::s_rgb()) {
        return KEL_ColorSpaceGrayToRGB(manager()).engine(previous);
    }
    cs::special.record(manager(), KEL_ERROR_NOT_SUPPORTED, cs::special_pair);
    return nullptr;
}

// Changes what the samples are called, not their values, unless invert asks for KEL_Not as a
// second stage.
KEL_Engine* KEL_ColorSpaceConverter::engine_relabel(KEL_Engine* previous,
                                                    const KEL_ColorType* target, bool invert) {
    KEL_Header relabelled(manager());
    if (!relabelled.copy_from(*previous->header())) {
        return nullptr;
    }
    // Must follow copy_from, which would otherwise put the source's colour type back.
    relabelled.color_type(target);
    KEL_Engine* engine = KEL_RewriteHeader(manager()).engine(previous, relabelled);
    // The inversion is attached after the relabelling, so KEL_Not takes its input from the engine
    // that already carries the target type.
    return invert ? KEL_Not(manager()).engine(engine) : engine;
}

}  // namespace kel
