// Scaling: cubic convolution in fixed point to the page's output size.
#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "kel/src/core/scale/public/kel_scalecc.h"

kel::KEL_Engine* MRVLIPEngineScale::registerEngine_Manager(kel::KEL_Engine* engine,
                                                           kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr) return nullptr;
    kel::KEL_Engine* last = engine;
    // A size of 0 on either axis leaves the page as it is.
    if (outWidth() != 0 && outHeight() != 0) {
        last = kel::KEL_ScaleCC(*manager).engine(last, outWidth(), outHeight(), true);
    }
    return last != nullptr ? dump(last, *manager, "_ip_scale.tiff") : nullptr;
}
