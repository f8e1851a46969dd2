/*
 * Calls make_page with the JPEG and mask referenced since construction, ignoring the arguments.
 */
#include "kel/src/qvextension/kvd/testing/kel_mrctestcommand.h"

namespace kel::testing {

KEL_MLTImage* MrcTestCommand::segment(KEL_Engine*, double, double) {
    return amf_example::make_page(manager(), jpeg_, mask_);
}

}  // namespace kel::testing
