/*
 * Chooses the engines for linear interpolation to a new size: sub-sampling or a one-pass reduction
 * when both axes shrink, otherwise a height and a width pass chained in an order that depends on
 * the height. A rejected source gives nullptr.
 */
#include "kel/src/core/scale/public/kel_scaleli.h"

#include "kel/src/core/scale/public/kel_scaleheightli.h"
#include "kel/src/core/scale/public/kel_scaleshrinkli.h"
#include "kel/src/core/scale/public/kel_scaless.h"
#include "kel/src/core/scale/public/kel_scalewidthli.h"
#include "kel/src/core/scale/source/kel_scaleratio.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleLI::engine(KEL_Engine* src, unsigned long width, unsigned long height,
                                bool fixed) {
    if (!check_source(src, {"KEL_ScaleLI::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    if (height < header.height && width < header.width) {
        std::uint32_t fx = 0;
        std::uint32_t fy = 0;
        // With an odd whole ratio every sample position lies on a source sample.
        if (kel_scale_whole_ratio(header.width, width, fx) && fx % 2 == 1 &&
            kel_scale_whole_ratio(header.height, height, fy) && fy % 2 == 1 &&
            (header.bits == 8 || header.bits == 16)) {
            // The start offset fx / 2 is the middle of each block: 9 columns to 3 gives fx = 3 and
            // takes columns 1, 4 and 7.
            return KEL_ScaleSS(manager()).engine(src, fx, fy, fx / 2, fy / 2);
        }
        return KEL_ScaleShrinkLI(manager()).engine(src, width, height, fixed);
    }
    // Shrinking the height first leaves the width pass fewer rows: 10 x 10 to 20 x 5 widens 5
    // rows, not 10.
    if (height < header.height) {
        KEL_Engine* rows = KEL_ScaleHeightLI(manager()).engine(src, height, fixed);
        return KEL_ScaleWidthLI(manager()).engine(rows, width, fixed);
    }
    KEL_Engine* columns = KEL_ScaleWidthLI(manager()).engine(src, width, fixed);
    return KEL_ScaleHeightLI(manager()).engine(columns, height, fixed);
}

}  // namespace kel
