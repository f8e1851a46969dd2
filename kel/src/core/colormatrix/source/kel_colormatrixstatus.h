/*
 * Holds the fixed report data that the engines hand to refuse() together with an error code. A
 * Site pairs the method text with a source path without extension, and the line is passed
 * separately, so one Site serves several failures. The lines are literals and do not move when the
 * code does.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the colour matrix module records: text, source path and line.
namespace kel::colormatrix_status {

using Site = KEL_StatusSite;

inline constexpr Site front{"KEL_ColorMatrix::engine()",
                            "kel/src/core/colormatrix/source/kel_colormatrix"};
inline constexpr unsigned int front_no_input = 52;
inline constexpr unsigned int front_columns = 61;

// One sub-operation's sites: no input, fixed point refused, double refused.
struct SubOperation {
    Site site;
    unsigned int no_input;
    unsigned int fixed_type;
    unsigned int double_type;
};

// The numbers follow the field order of SubOperation: no input, fixed point, double.
inline constexpr SubOperation three_by_three{
    {"KEL_ColorMatrix3x3_8xNbits::engine()",
     "kel/src/core/colormatrix/source/kel_colormatrix3x3_8xnbits"},
    82,
    135,
    160};
inline constexpr SubOperation general{
    {"KEL_ColorMatrix8xNbits::engine()", "kel/src/core/colormatrix/source/kel_colormatrix8xnbits"},
    83,
    136,
    161};

inline constexpr Site engine{"KEL_ColorMatrixEngine::initiate()",
                             "kel/src/core/colormatrix/source/kel_colormatrixengine_templ"};
// Listed in the order in which initiate() makes its checks.
inline constexpr unsigned int engine_version = 52;
inline constexpr unsigned int engine_input = 62;
inline constexpr unsigned int engine_pre_offset = 80;
inline constexpr unsigned int engine_post_offset = 91;
inline constexpr unsigned int engine_output = 103;

}  // namespace kel::colormatrix_status
