/*
 * Adds a height change by interpolation behind a source engine, choosing the engine's template
 * arguments from the source's sample type and from the fixed flag. A height equal to the source's
 * returns the source itself, and a one-row source goes to the row-repeating creator.
 */
#include "kel/src/core/scale/public/kel_scaleheightcc.h"

#include "kel/src/core/scale/public/kel_scaleheightccengine.h"
#include "kel/src/core/scale/public/kel_scaleheightnn.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleHeightCC::engine(KEL_Engine* src, unsigned long height, bool fixed, double a) {
    static const char* const name = "KEL_ScaleHeightCC::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (height == src->header()->height) {
        return src;
    }
    // A single row has nothing to interpolate: it is repeated.
    if (src->header()->height == 1) {
        return KEL_ScaleHeightNN(manager()).engine(src, height);
    }
    // Taken after the early returns, which still need src itself; from here on the link must end
    // in finish() or in drop().
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    const auto full_range = static_cast<unsigned short>(0);
    const bool typed = kel_dispatch_integer_sample(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        engine = fixed ? finish<KEL_ScaleHeightCCEngine<T, KEL_FixedRealImpl<long, 24ul>>>(
                             link, height, a, full_range)
                       : finish<KEL_ScaleHeightCCEngine<T, double>>(link, height, a, full_range);
    });
    // engine is still null here, because the lambda that sets it has not run for this sample type.
    if (!typed) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return drop(link);
    }
    return engine;
}

}  // namespace kel
