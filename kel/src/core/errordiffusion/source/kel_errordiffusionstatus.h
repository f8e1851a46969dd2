/*
 * Holds the constants that operations and engines pass along when they record or refuse a status:
 * a site with its text and path, and a number for each cause. The three-entry arrays are indexed
 * by kernel type minus one, so their order must match the indices written in the callers. The
 * numbers are plain constants, so moving code in the sources does not change them.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the error-diffusion module records: text, source path and lines.
namespace kel::errordiffusion_status {

using Site = KEL_StatusSite;

inline constexpr Site front{"KEL_ErrorDiffusion::engine()",
                            "kel/src/core/errordiffusion/source/kel_errordiffusion"};
inline constexpr unsigned int front_no_input = 47;
inline constexpr unsigned int front_weights_no_input = 89;

// A kernel-type operation: both overloads' lines are the same for the three types.
inline constexpr Site type_operation[3] = {
    {"KEL_ErrorDiffusionType1::engine()",
     "kel/src/core/errordiffusion/source/kel_errordiffusiontype1"},
    {"KEL_ErrorDiffusionType2::engine()",
     "kel/src/core/errordiffusion/source/kel_errordiffusiontype2"},
    {"KEL_ErrorDiffusionType3::engine()",
     "kel/src/core/errordiffusion/source/kel_errordiffusiontype3"}};
// Used with whichever type_operation entry the kernel index selects. This one reports a null
// previous engine or a null header in the overload without weights.
inline constexpr unsigned int operation_no_input = 45;
inline constexpr unsigned int operation_bits = 67;
// The overload with weights has its own three numbers: no input, too few weights, and a bit depth
// other than 8 or 16.
inline constexpr unsigned int operation_weights_no_input = 85;
inline constexpr unsigned int operation_few_weights = 91;
inline constexpr unsigned int operation_weights_bits = 113;

inline constexpr Site engine{"KEL_ErrorDiffusionEngine::initiate()",
                             "kel/src/core/errordiffusion/source/kel_errordiffusionengine"};
// Reported when check_src_condition() rejects the source header.
inline constexpr unsigned int engine_input = 53;

// The built-in kernels' engines: only the version check.
struct BuiltIn {
    Site site;
    unsigned int version;
};
// The type 2 engine takes entry 1 and the type 3 engine entry 2.
inline constexpr BuiltIn built_in[3] = {
    {{"KEL_ErrorDiffusionConstType1Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusionconsttype1engine"},
     158},
    {{"KEL_ErrorDiffusionConstType2Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusionconsttype2engine"},
     171},
    {{"KEL_ErrorDiffusionConstType3Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusionconsttype3engine"},
     161}};

// The weighted kernels' engines: version, too few weights, sum above 256.
struct Weighted {
    Site site;
    // The members follow the order in which initiate_weighted() makes its tests; the source format
    // check falls between version and few_weights and reports under the engine site instead.
    unsigned int version;
    unsigned int few_weights;
    unsigned int sum;
};
// A sum of exactly 256 is accepted, so the last number of an entry is used from 257 upwards.
inline constexpr Weighted weighted[3] = {
    {{"KEL_ErrorDiffusionType1Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusiontype1engine"},
     167,
     177,
     191},
    {{"KEL_ErrorDiffusionType2Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusiontype2engine"},
     196,
     206,
     220},
    {{"KEL_ErrorDiffusionType3Engine::initiate()",
      "kel/src/core/errordiffusion/source/kel_errordiffusiontype3engine"},
     186,
     196,
     210}};

}  // namespace kel::errordiffusion_status
