/*
 * Spreads a pixel's error by weights that the caller chooses, with the below-right cell taking
 * what the other shares leave.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 1 with the caller's weights in 1/256.
template <class T>
class KEL_ErrorDiffusionType1Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted1> {
public:
    explicit KEL_ErrorDiffusionType1Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted1>(manager) {}
    ~KEL_ErrorDiffusionType1Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    // Of the first four weights, the first counts only in the sum check; the others go below,
    // below-left and right, in that order.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_Vector<unsigned char>& weights) override;
};

extern template class KEL_ErrorDiffusionType1Engine<unsigned char>;
extern template class KEL_ErrorDiffusionType1Engine<unsigned short>;

}  // namespace kel
