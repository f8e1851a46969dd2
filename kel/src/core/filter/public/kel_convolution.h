#pragma once

#include "kel/src/core/filter/public/kel_convolutioncreator.h"

namespace kel {

// 2-D convolution of raw 8/16-bit unsigned or 32/64-bit floating streams with any kernel,
// the outermost rows and columns repeated beyond the edges.
class KEL_Convolution : public KEL_ConvolutionCreator {
public:
    explicit KEL_Convolution(KEL_Manager& manager) : KEL_ConvolutionCreator(manager) {}
    ~KEL_Convolution() override = default;

    static KEL_Convolution* create(KEL_Manager& manager) {
        return kel_construct<KEL_Convolution>(manager);
    }

    // absolute: integer samples take the magnitude of the sum; use_fixed: integer samples
    // are summed in 24-bit fixed point. Null on failure, nothing left behind.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel,
                               bool absolute, bool use_fixed);

    bool remake_kernel(const KEL_Kernel<double>& source,
                       KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target) const;
};

}  // namespace kel
