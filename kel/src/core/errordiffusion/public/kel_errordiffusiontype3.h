#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkerneloperation.h"

namespace kel {

// Error diffusion with kernel type 3, built-in or with the caller's 9 weights.
class KEL_ErrorDiffusionType3 : public KEL_ErrorDiffusionKernelOperation {
public:
    explicit KEL_ErrorDiffusionType3(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelOperation(manager) {}
    ~KEL_ErrorDiffusionType3() override = default;

    static KEL_ErrorDiffusionType3* create(KEL_Manager& manager);

    virtual KEL_Engine* engine(KEL_Engine* previous);
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Vector<unsigned char>& weights);
};

}  // namespace kel
