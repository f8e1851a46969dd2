/*
 * Offers kernel type 3 as an operation; each overload only names its engine template and status
 * index, and the shared build does the rest.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype3.h"

#include "kel/src/core/errordiffusion/public/kel_errordiffusionconsttype3engine.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype3engine.h"
#include "kel/src/core/errordiffusion/source/kel_errordiffusionoperationbuild.h"

namespace kel {

KEL_ErrorDiffusionType3* KEL_ErrorDiffusionType3::create(KEL_Manager& manager) {
    return kel_construct<KEL_ErrorDiffusionType3>(manager);
}

KEL_Engine* KEL_ErrorDiffusionType3::engine(KEL_Engine* previous) {
    return build_built_in<KEL_ErrorDiffusionConstType3Engine>(2, previous);
}

KEL_Engine* KEL_ErrorDiffusionType3::engine(KEL_Engine* previous,
                                            const KEL_Vector<unsigned char>& weights) {
    // The 9 must agree with the count the engine's kernel takes, because the engine tests the same
    // vector again during initiation.
    return build_weighted<KEL_ErrorDiffusionType3Engine>(2, 9, previous, weights);
}

}  // namespace kel
