/*
 * Keeps the texts, source paths and position numbers that the grid-table code passes to refuse()
 * and record(). The numbers are plain constants rather than __LINE__, so editing the sources does
 * not change what is reported; inline constexpr lets several source files share one definition.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the grid-table module records: text, source path and line.
namespace kel::dlut_status {

using Site = KEL_StatusSite;

inline constexpr Site front{"KEL_DLutTetrahedron::engine()",
                            "kel/src/core/dlut/source/kel_dluttetrahedron"};
inline constexpr unsigned int front_no_input = 52;
inline constexpr unsigned int front_bits = 83;

inline constexpr Site engine{"KEL_DLutEngine::initiate()",
                             "kel/src/core/dlut/source/kel_dlutengine"};
inline constexpr unsigned int engine_input = 74;
inline constexpr unsigned int engine_arguments = 94;
inline constexpr unsigned int engine_output = 108;

inline constexpr Site typed{"KEL_DLutTetrahedronEngine::initiate()",
                            "kel/src/core/dlut/source/kel_dluttetrahedronengine_templ"};
inline constexpr unsigned int typed_version = 64;

}  // namespace kel::dlut_status
