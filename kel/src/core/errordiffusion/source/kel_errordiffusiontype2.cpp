/*
 * Offers kernel type 2 as an operation, choosing between the built-in and the caller-weighted
 * engine by overload and leaving argument checks and the choice of sample type to the shared
 * build.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype2.h"

#include "kel/src/core/errordiffusion/public/kel_errordiffusionconsttype2engine.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype2engine.h"
#include "kel/src/core/errordiffusion/source/kel_errordiffusionoperationbuild.h"

namespace kel {

KEL_ErrorDiffusionType2* KEL_ErrorDiffusionType2::create(KEL_Manager& manager) {
    return kel_construct<KEL_ErrorDiffusionType2>(manager);
}

KEL_Engine* KEL_ErrorDiffusionType2::engine(KEL_Engine* previous) {
    return build_built_in<KEL_ErrorDiffusionConstType2Engine>(1, previous);
}

KEL_Engine* KEL_ErrorDiffusionType2::engine(KEL_Engine* previous,
                                            const KEL_Vector<unsigned char>& weights) {
    // Index 1 is type 2 in the zero-based status table; at least 12 weights are needed, so 11 are
    // refused.
    return build_weighted<KEL_ErrorDiffusionType2Engine>(1, 12, previous, weights);
}

}  // namespace kel
