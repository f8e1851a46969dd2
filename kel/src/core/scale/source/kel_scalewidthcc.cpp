#include "kel/src/core/scale/public/kel_scalewidthcc.h"

#include "kel/src/core/scale/public/kel_scalewidthccengine.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthCC::engine(KEL_Engine* src, unsigned long width, bool fixed, double a) {
    static const char* const name = "KEL_ScaleWidthCC::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (width == src->header()->width) {
        return src;
    }
    // A one-pixel row has nothing to interpolate: it is replicated.
    if (src->header()->width == 1) {
        return KEL_ScaleWidthNN(manager()).engine(src, width);
    }
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    const bool typed = kel_dispatch_integer_sample(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        engine = fixed ? finish<KEL_ScaleWidthCCEngine<T, KEL_FixedRealImpl<long, 24ul>>>(
                             link, width, a, static_cast<unsigned short>(0))
                       : finish<KEL_ScaleWidthCCEngine<T, double>>(link, width, a,
                                                                   static_cast<unsigned short>(0));
    });
    if (!typed) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return drop(link);
    }
    return engine;
}

}  // namespace kel
