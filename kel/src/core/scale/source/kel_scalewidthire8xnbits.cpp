/*
 * Adds the engine that widens rows of whole-byte samples, instantiated for the sample type that
 * the source header describes. A factor of 1 returns the source before its type is looked at.
 */
#include "kel/src/core/scale/public/kel_scalewidthire8xnbits.h"

#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthIRE8xNBits::engine(KEL_Engine* src, unsigned long factor) {
    static const char* const name = "KEL_ScaleWidthIRE8xNBits::engine()";
    if (!check_source(src, {name, __FILE__, __LINE__})) {
        return nullptr;
    }
    if (factor == 1) {
        return src;
    }
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    // The lambda runs only for a matching sample type. The separate flag tells an unsupported
    // type, which is reported here, from a null engine returned by finish().
    const bool typed = kel_dispatch_integer_sample(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        engine = finish<KEL_ScaleWidthIRE8xNBitsEngine<T>>(link, factor);
    });
    if (!typed) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return drop(link);
    }
    return engine;
}

}  // namespace kel
