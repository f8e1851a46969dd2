/*
 * Holds the shared path by which creators add a height engine templated on sample type and
 * arithmetic. height_pass() checks the source and settles the heights that need no blending, then
 * typed_pass() turns the run-time sample type into a template argument and finishes the engine.
 */
#pragma once

#include "kel/src/core/scale/public/kel_scalecreator.h"
#include "kel/src/core/scale/public/kel_scaleheightnn.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

template <template <class, class> class E, class... Args>
KEL_Engine* KEL_ScaleCreator::typed_pass(KEL_Engine* src, bool fixed, const KEL_ScaleSite& site,
                                         Args... args) {
    // The link taken here has two ways out: finish() inside the lambda, or drop() when no sample
    // type matches.
    const Link link = take_link(src);
    KEL_Engine* engine = nullptr;
    const bool typed = kel_dispatch_integer_sample(*src->header(), [&](auto sample) {
        using T = typename decltype(sample)::type;
        engine = fixed ? finish<E<T, KEL_FixedRealImpl<long, 24ul>>>(link, args...)
                       : finish<E<T, double>>(link, args...);
    });
    if (!typed) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, site.name, site.file, site.line);
        return drop(link);
    }
    return engine;
}

template <template <class, class> class E, class... Args>
KEL_Engine* KEL_ScaleCreator::height_pass(KEL_Engine* src, unsigned long height, bool fixed,
                                          const KEL_ScaleSite& site, Args... args) {
    if (!check_source(src, site)) {
        return nullptr;
    }
    // Compared before the one-row case, so that a single row kept at height 1 returns the source
    // without a new engine.
    if (height == src->header()->height) {
        return src;
    }
    // A single row has no neighbour to blend with: it is repeated.
    if (src->header()->height == 1) {
        return KEL_ScaleHeightNN(manager()).engine(src, height);
    }
    // height leads the argument list, ahead of the extra arguments, and reaches finish() in that
    // order.
    return typed_pass<E>(src, fixed, site, height, args...);
}

}  // namespace kel
