/*
 * Scales an image on both axes by cubic convolution, as a chain of one height pass and one width
 * pass under the same manager. The ratio overloads first turn their ratios into a size, and the
 * shorter overloads fill in the fixed flag or a; they end in the overload that takes size, flag
 * and a, which picks the order of the passes. A rejected source or ratio returns nullptr before a
 * pass is built.
 */
#include "kel/src/core/scale/public/kel_scalecc.h"

#include "kel/src/core/scale/public/kel_scaleheightcc.h"
#include "kel/src/core/scale/public/kel_scalewidthcc.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

namespace {

const char* const size_name = "KEL_ScaleCC::engine()";

}  // namespace

KEL_Engine* KEL_ScaleCC::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                bool fixed) {
    return engine(src, width, height, fixed, -1.0);
}

KEL_Engine* KEL_ScaleCC::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                double a) {
    if (!check_source(src, {size_name, __FILE__, __LINE__})) {
        return nullptr;
    }
    // Samples of up to 8 bits take fixed point, deeper ones double. The header is read here, so
    // the source check has to come first.
    return engine(src, width, height, src->header()->bits < 9, a);
}

KEL_Engine* KEL_ScaleCC::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                bool fixed, double a) {
    if (!check_source(src, {size_name, __FILE__, __LINE__})) {
        return nullptr;
    }
    // The intermediate image is rounded and clipped, so the order is part of the result.
    if (height < src->header()->height) {
        // Rows are reduced first, so the width pass has less to do: for 3508 to 1414 rows it
        // handles 1414.
        KEL_Engine* rows = KEL_ScaleHeightCC(manager()).engine(src, height, fixed, a);
        return KEL_ScaleWidthCC(manager()).engine(rows, width, fixed, a);
    }
    KEL_Engine* columns = KEL_ScaleWidthCC(manager()).engine(src, width, fixed, a);
    return KEL_ScaleHeightCC(manager()).engine(columns, height, fixed, a);
}

KEL_Engine* KEL_ScaleCC::engine(KEL_Engine* src, double ratio_x, double ratio_y, double a) {
    if (!check_source(src, {size_name, __FILE__, __LINE__})) {
        return nullptr;
    }
    unsigned long width = 0;
    unsigned long height = 0;
    if (!ratio_to_size(*src->header(), ratio_x, ratio_y, width, height)) {
        return nullptr;
    }
    // The double as last argument selects the overload that chooses fixed point by sample depth.
    return engine(src, width, height, a);
}

KEL_Engine* KEL_ScaleCC::engine(KEL_Engine* src, double ratio_x, double ratio_y, bool fixed,
                                double a) {
    if (!check_source(src, {"KEL_ScaleCC::engine", __FILE__, __LINE__})) {
        return nullptr;
    }
    unsigned long width = 0;
    unsigned long height = 0;
    if (!ratio_to_size(*src->header(), ratio_x, ratio_y, width, height)) {
        return nullptr;
    }
    return engine(src, width, height, fixed, a);
}

}  // namespace kel
