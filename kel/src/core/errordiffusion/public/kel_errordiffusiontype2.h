#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkerneloperation.h"

namespace kel {

// Error diffusion with kernel type 2, built-in or with the caller's 12 weights.
class KEL_ErrorDiffusionType2 : public KEL_ErrorDiffusionKernelOperation {
public:
    explicit KEL_ErrorDiffusionType2(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelOperation(manager) {}
    ~KEL_ErrorDiffusionType2() override = default;

    static KEL_ErrorDiffusionType2* create(KEL_Manager& manager);

    virtual KEL_Engine* engine(KEL_Engine* previous);
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Vector<unsigned char>& weights);
};

}  // namespace kel
