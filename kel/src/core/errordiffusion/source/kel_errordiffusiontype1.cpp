/*
 * Offers kernel type 1 as an operation: one overload builds the engine with built-in weights, the
 * other the engine with the caller's weights, both through the shared build templates.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype1.h"

#include "kel/src/core/errordiffusion/public/kel_errordiffusionconsttype1engine.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype1engine.h"
#include "kel/src/core/errordiffusion/source/kel_errordiffusionoperationbuild.h"

namespace kel {

KEL_ErrorDiffusionType1* KEL_ErrorDiffusionType1::create(KEL_Manager& manager) {
    return kel_construct<KEL_ErrorDiffusionType1>(manager);
}

KEL_Engine* KEL_ErrorDiffusionType1::engine(KEL_Engine* previous) {
    return build_built_in<KEL_ErrorDiffusionConstType1Engine>(0, previous);
}

KEL_Engine* KEL_ErrorDiffusionType1::engine(KEL_Engine* previous,
                                            const KEL_Vector<unsigned char>& weights) {
    // 0 selects the type 1 status site and 4 is the fewest weights accepted; a shorter vector
    // gives null.
    return build_weighted<KEL_ErrorDiffusionType1Engine>(0, 4, previous, weights);
}

}  // namespace kel
