/*
 * Builds the cubic convolution pass for rows through the shared row_pass helper, with a as the
 * kernel coefficient and a trailing 0 that leaves the clamp range at the full sample type.
 */
#include "kel/src/core/scale/public/kel_scalewidthcc.h"

#include "kel/src/core/scale/public/kel_scalewidthccengine.h"
#include "kel/src/core/scale/source/kel_scalerowpass.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthCC::engine(KEL_Engine* src, unsigned long width, bool fixed, double a) {
    return row_pass<KEL_ScaleWidthCCEngine>(src, width, fixed,
                                            {"KEL_ScaleWidthCC::engine()", __FILE__, __LINE__}, a,
                                            static_cast<unsigned short>(0));
}

}  // namespace kel
