/*
 * Builds the symmetric convolution engine for a double kernel and converts such kernels to fixed
 * point. KEL_SymmetricConvolution::engine() forwards to the 8xN operation, which gives its engine
 * template to build_engine(); remake_kernel() goes through convert_kernel() instead. Both pass
 * engine_name, so the conversion also goes by the name of engine().
 */
#include "kel/src/core/filter/public/kel_symmetricconvolution8xnbits.h"

#include "kel/src/core/filter/public/kel_symmetricconvolution.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution8xnbitsengine_templ.h"
#include "kel/src/core/filter/source/kel_convolutioncreator_templ.h"

namespace kel {

namespace {

const char* const engine_name = "KEL_SymmetricConvolution8xNBits::engine()";

}  // namespace

KEL_Engine* KEL_SymmetricConvolution8xNBits::engine(KEL_Engine* previous,
                                                    const KEL_Kernel<double>& kernel, bool absolute,
                                                    bool use_fixed) {
    return build_engine<KEL_SymmetricConvolution8xNBitsEngine>(previous, kernel, absolute,
                                                               use_fixed, false, engine_name);
}

bool KEL_SymmetricConvolution8xNBits::remake_kernel(
    const KEL_Kernel<double>& source, KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target) const {
    return convert_kernel(source, target, engine_name);
}

KEL_Engine* KEL_SymmetricConvolution::engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel,
                                             bool absolute, bool use_fixed) {
    // The temporary operation shares this object's manager and ends with the call.
    return KEL_SymmetricConvolution8xNBits(manager()).engine(previous, kernel, absolute, use_fixed);
}

}  // namespace kel
