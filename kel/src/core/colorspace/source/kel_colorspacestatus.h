/*
 * Gives colour-space code compile-time constants for the origin of a status: a Site holds a
 * function's name and its source path without extension, and the unsigned constants after it are
 * line numbers within that source. A line is meaningful only beside the Site of its own group,
 * since numbers repeat between groups: 64 stands under both front and gray_to_rgb. Being inline
 * constexpr, the constants can be included in many sources and still have one definition each.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the colour-space operations and engines record: text, source path and line.
namespace kel::colorspace_status {

using Site = KEL_StatusSite;

inline constexpr Site front{"KEL_ColorSpace::engine()",
                            "kel/src/core/colorspace/source/kel_colorspace"};
inline constexpr unsigned int front_no_input = 46;
inline constexpr unsigned int front_source_type = 64;
inline constexpr unsigned int front_target_type = 73;
inline constexpr unsigned int front_layout = 98;

inline constexpr Site special{"KEL_ColorSpaceConverter::engine_special()",
                              "kel/src/core/colorspace/source/kel_colorspaceconverter"};
inline constexpr unsigned int special_pair = 208;

inline constexpr Site gray_to_rgb{"KEL_ColorSpaceGrayToRGB::engine()",
                                  "kel/src/core/colorspace/source/kel_colorspacegraytorgb"};
inline constexpr unsigned int gray_to_rgb_no_input = 64;

inline constexpr Site gray_to_rgb_engine{
    "KEL_ColorSpaceGrayToRGBEngine::initiate()",
    "kel/src/core/colorspace/source/kel_colorspacegraytorgbengine"};
inline constexpr unsigned int gray_to_rgb_engine_version = 135;
inline constexpr unsigned int gray_to_rgb_engine_input = 145;

inline constexpr Site ptop{"KEL_ColorSpaceConverterPtoP::engine()",
                           "kel/src/core/colorspace/source/kel_colorspaceconverterptop"};
inline constexpr unsigned int ptop_no_input = 59;
inline constexpr unsigned int ptop_bits = 97;

inline constexpr Site ptop_engine{
    "KEL_ColorSpaceConverterPtoPEngine::initiate()",
    "kel/src/core/colorspace/share/kel_colorspaceconverterptopengine"};
inline constexpr unsigned int ptop_engine_version = 163;
inline constexpr unsigned int ptop_engine_input = 172;
inline constexpr unsigned int ptop_engine_arguments = 178;

}  // namespace kel::colorspace_status
