// Sharpness: a double-precision convolution with the model's kernel.
#include <cstdio>

#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "kel/src/core/filter/public/kel_convolution.h"
#include "kel/src/core/filter/public/kel_kernel.h"

kel::KEL_Engine* MRVLIPEngineSharp::registerEngine_Manager(kel::KEL_Engine* engine,
                                                           kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr || sharpnessTable().empty()) return engine;
    kel::KEL_Kernel<double> kernel(*manager);
    kernel.width = sharpnessFilterWidth();
    kernel.height = sharpnessFilterHeight();
    kernel.center_x = sharpnessFilterCenterX();
    kernel.center_y = sharpnessFilterCenterY();
    // The kernel reads width x height values, so a table of another count is refused here
    // rather than read past its end.
    const std::uint64_t wanted = std::uint64_t{sharpnessFilterWidth()} * sharpnessFilterHeight();
    if (sharpnessTable().size() != wanted || !kernel.value(sharpnessTable().data())) {
        std::puts("::Error: ker.value");
        std::fflush(stdout);
        return engine;
    }
    kel::KEL_Engine* last = kel::KEL_Convolution(*manager).engine(engine, kernel, false, false);
    return last != nullptr ? dump(last, *manager, "_ip_sharp.tiff") : nullptr;
}
