/*
 * Picks the engines for nearest-neighbour scaling to a given width and height. Run-length sources
 * go to their own front end; a reduction on both axes takes a single pass, by sub-sampling where
 * possible. The remaining sizes chain a width and a height pass, with the height first when it
 * shrinks, so that the width pass has fewer rows to handle.
 */
#include "kel/src/core/scale/public/kel_scalenn.h"

#include "kel/src/core/scale/public/kel_scaleheightnn.h"
#include "kel/src/core/scale/public/kel_scalennqvrle.h"
#include "kel/src/core/scale/public/kel_scaleshrinknn.h"
#include "kel/src/core/scale/public/kel_scaless.h"
#include "kel/src/core/scale/public/kel_scalewidthnn.h"
#include "kel/src/core/scale/source/kel_scaleratio.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

KEL_Engine* KEL_ScaleNN::engine(KEL_Engine* src, unsigned long width, unsigned long height) {
    if (!check_source(src, {"KEL_ScaleNN::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    const KEL_Header& header = *src->header();
    if (header.encode_type() == KEL_EncodeType::qv_rle()) {
        return KEL_ScaleNNQVRLE(manager()).engine(src, width, height);
    }
    if (height < header.height && width < header.width) {
        std::uint32_t nx = 0;
        std::uint32_t ny = 0;
        // Sub-sampling picks the same pixels as the index rule when both ratios are whole.
        if (kel_scale_whole_ratio(header.width, width, nx) && kel_scale_whole_ratio(header.height, height, ny) &&
            (header.bits == 8 || header.bits == 16)) {
            // Half the ratio is the offset of the first pixel kept: 9 to 3 gives ratio 3 and
            // offset 1, hence pixels 1, 4 and 7.
            return KEL_ScaleSS(manager()).engine(src, nx, ny, nx >> 1, ny >> 1);
        }
        return KEL_ScaleShrinkNN(manager()).engine(src, width, height);
    }
    if (height < header.height) {
        KEL_Engine* rows = KEL_ScaleHeightNN(manager()).engine(src, height);
        return KEL_ScaleWidthNN(manager()).engine(rows, width);
    }
    KEL_Engine* columns = KEL_ScaleWidthNN(manager()).engine(src, width);
    return KEL_ScaleHeightNN(manager()).engine(columns, height);
}

}  // namespace kel
