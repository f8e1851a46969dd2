/*
 * Entry point of colour conversion: it checks a request, plans it and has the engines built from
 * the plan. engine() settles null arguments, the case with nothing to convert, the colour types
 * and the layout, in that order, then picks the sample type for plan_and_build(). Refusals made
 * here are recorded under cs::front with a value that tells which check failed.
 */
#include "kel/src/core/colorspace/public/kel_colorspace.h"

#include "kel/src/core/colorspace/public/kel_colorspaceconverter.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace cs = colorspace_status;

namespace {

// 32 steps of 1/32 span 0 to 1 and give 33 points, so this must agree with
// KEL_CsUtility::grids_1d_.
constexpr double grid_step = 0.03125;

bool accepted_layout(const KEL_Header& header, const KEL_ColorType* target) {
    if (header.data_type() != KEL_DataType::u_integer_id ||
        header.encode_type() != KEL_EncodeType::raw() || !header.palette().is_empty()) {
        return false;
    }
    // 1-bit data passes only between one-channel types: gray to gray_reverse is accepted, gray to
    // s_rgb is not.
    return header.bits == 8 || header.bits == 16 ||
           (header.bits == 1 && header.channels == 1 && target->channels() == 1);
}

template <class T>
KEL_Engine* plan_and_build(KEL_Manager& manager, KEL_Engine* previous, const KEL_ColorType* target,
                           unsigned long max) {
    const KEL_Header& header = *previous->header();
    // The planner owns the plan and its tables and frees them on return, so the reference passed
    // to KEL_ColorSpaceConverter is good only during that call.
    KEL_CsUtilityMaker<T> planner(manager, header.color_type(), target, header.bits, grid_step,
                                  max);
    // A failed planning is a memory shortage the manager has recorded.
    if (!planner.set_converter()) {
        return nullptr;
    }
    return KEL_ColorSpaceConverter(manager).engine(previous, target, planner.utility());
}

// One of the twelve colour types that take part in conversion.
bool is_convertible(const KEL_ColorType* type) {
    // Types are compared by address, so each colour type must be one shared object.
    for (const KEL_ColorType* known :
         {KEL_ColorType::gray(), KEL_ColorType::gray_reverse(), KEL_ColorType::lstar(),
          KEL_ColorType::s_rgb(), KEL_ColorType::adobe_rgb(), KEL_ColorType::ycbcr(),
          KEL_ColorType::hsl(), KEL_ColorType::icc_lab(), KEL_ColorType::itu_lab(),
          KEL_ColorType::xyz(), KEL_ColorType::cmy(), KEL_ColorType::cmyk()}) {
        if (type == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

KEL_Engine* KEL_ColorSpace::engine(KEL_Engine* previous, const KEL_ColorType* target) {
    auto refuse = [&](unsigned int code, unsigned int line) -> KEL_Engine* {
        cs::front.record(manager(), code, line);
        return nullptr;
    };
    if (previous == nullptr || previous->header() == nullptr || target == nullptr) {
        return refuse(KEL_ERROR_INVALID_PARAM, cs::front_no_input);
    }
    const KEL_Header& header = *previous->header();
    // Comes before the type and layout checks, so a 4-bit gray image asked for as gray is handed
    // back instead of refused.
    if (target == header.color_type()) {
        return previous;
    }
    if (!is_convertible(header.color_type())) {
        return refuse(KEL_ERROR_NOT_SUPPORTED, cs::front_source_type);
    }
    if (!is_convertible(target)) {
        return refuse(KEL_ERROR_NOT_SUPPORTED, cs::front_target_type);
    }
    if (!accepted_layout(header, target)) {
        return refuse(KEL_ERROR_NOT_SUPPORTED, cs::front_layout);
    }
    // Only 1, 8 and 16 bits get this far; 1-bit images share the unsigned char plan and its
    // maximum of 255.
    if (header.bits == 16) {
        return plan_and_build<unsigned short>(manager(), previous, target, 65535);
    }
    return plan_and_build<unsigned char>(manager(), previous, target, 255);
}

}  // namespace kel
