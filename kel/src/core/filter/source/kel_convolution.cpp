/*
 * Supplies the general convolution operation: engine() and remake_kernel() pass the work to the
 * base class's build_engine() and convert_kernel(), with one shared name that refusals report.
 */
#include "kel/src/core/filter/public/kel_convolution.h"

#include "kel/src/core/filter/public/kel_convolution8xnbitsengine_templ.h"
#include "kel/src/core/filter/source/kel_convolutioncreator_templ.h"

namespace kel {

namespace {

const char* const engine_name = "KEL_Convolution::engine()";

}  // namespace

KEL_Engine* KEL_Convolution::engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel,
                                    bool absolute, bool use_fixed) {
    // The true is strict_types: sources neither unsigned nor floating are refused before an engine
    // is built.
    return build_engine<KEL_Convolution8xNbitsEngine>(previous, kernel, absolute, use_fixed, true,
                                                      engine_name);
}

bool KEL_Convolution::remake_kernel(const KEL_Kernel<double>& source,
                                    KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target) const {
    return convert_kernel(source, target, engine_name);
}

}  // namespace kel
