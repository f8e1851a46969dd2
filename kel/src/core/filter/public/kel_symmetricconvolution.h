#pragma once

#include "kel/src/core/filter/public/kel_kernel.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Convolution with mirror-symmetric kernels: fewer products per sample than the general
// operation, the same window, clamping, absolute mode and rounding.
class KEL_SymmetricConvolution : public KEL_EngineCreator {
public:
    explicit KEL_SymmetricConvolution(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_SymmetricConvolution() override = default;

    static KEL_SymmetricConvolution* create(KEL_Manager& manager) {
        return kel_construct<KEL_SymmetricConvolution>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel,
                               bool absolute, bool use_fixed);
};

}  // namespace kel
