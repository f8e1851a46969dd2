/*
 * Adds a width pass to an engine chain, picking the instance of the engine template from the
 * source's sample type and the arithmetic asked for.
 */
#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

template <template <class, class> class E, class... Args>
KEL_Engine* KEL_ScaleCreator::row_pass(KEL_Engine* src, unsigned long width, bool fixed,
                                       const KEL_ScaleSite& site, Args... args) {
    if (!check_source(src, site)) {
        return nullptr;
    }
    if (width == src->header()->width) {
        return src;
    }
    // A one-pixel row has no neighbour to blend with: it is replicated.
    if (src->header()->width == 1) {
        return KEL_ScaleWidthNN(manager()).engine(src, width);
    }
    // Taken after the early returns, which still use src itself; from here the link must end in
    // finish() or drop().
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    const bool typed = kel_dispatch_integer_sample(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        // Both arithmetics get the same arguments; they differ in the second template parameter.
        engine = fixed ? finish<E<T, KEL_FixedRealImpl<long, 24ul>>>(link, width, args...)
                       : finish<E<T, double>>(link, width, args...);
    });
    // The lambda runs for 8- and 16-bit integers alone, so for other data no engine was made and
    // the link is still held here.
    if (!typed) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, site.name, site.file, site.line);
        return drop(link);
    }
    return engine;
}

}  // namespace kel
