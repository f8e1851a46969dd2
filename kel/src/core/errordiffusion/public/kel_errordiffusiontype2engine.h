/*
 * Spreads a pixel's error over twelve cells in three rows by weights that the caller chooses,
 * without passing on rounding remainders.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 2 with the caller's weights in 1/256.
template <class T>
class KEL_ErrorDiffusionType2Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted2> {
public:
    explicit KEL_ErrorDiffusionType2Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::Weighted2>(manager) {}
    ~KEL_ErrorDiffusionType2Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    // The weights run backwards, from two rows down and two columns right to the right-hand
    // neighbour, and all twelve are used.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_Vector<unsigned char>& weights) override;
};

extern template class KEL_ErrorDiffusionType2Engine<unsigned char>;
extern template class KEL_ErrorDiffusionType2Engine<unsigned short>;

}  // namespace kel
