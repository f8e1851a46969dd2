#pragma once

#include "kel/src/core/filter/public/kel_convolutioncreator.h"

namespace kel {

// Builds the symmetric convolution member for the stream; the engine refuses kernels mirrored
// in neither direction and data types it cannot filter.
class KEL_SymmetricConvolution8xNBits : public KEL_ConvolutionCreator {
public:
    explicit KEL_SymmetricConvolution8xNBits(KEL_Manager& manager)
        : KEL_ConvolutionCreator(manager) {}
    ~KEL_SymmetricConvolution8xNBits() override = default;

    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Kernel<double>& kernel,
                               bool absolute, bool use_fixed);
    bool remake_kernel(const KEL_Kernel<double>& source,
                       KEL_Kernel<KEL_FixedRealImpl<long, 24ul>>& target) const;
};

}  // namespace kel
