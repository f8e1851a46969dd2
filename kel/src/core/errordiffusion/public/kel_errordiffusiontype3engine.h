/*
 * Spreads a pixel's error over nine cells in two rows by weights that the caller chooses, without
 * passing on rounding remainders.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 3 with the caller's weights in 1/256.
template <class T>
class KEL_ErrorDiffusionType3Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted3> {
public:
    explicit KEL_ErrorDiffusionType3Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted3>(manager) {}
    ~KEL_ErrorDiffusionType3Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    // Four of the nine cells, such as the one three columns to the right, have no share in the
    // built-in kernel and need 0 to reproduce it.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_Vector<unsigned char>& weights) override;
};

extern template class KEL_ErrorDiffusionType3Engine<unsigned char>;
extern template class KEL_ErrorDiffusionType3Engine<unsigned short>;

}  // namespace kel
