/*
 * Spreads a pixel's error in Floyd-Steinberg shares of 7, 3 and 5 sixteenths, with the remainder
 * going below-right; the row work is inherited, so only the start is defined here.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 1 with its built-in weights.
template <class T>
class KEL_ErrorDiffusionConstType1Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn1> {
public:
    explicit KEL_ErrorDiffusionConstType1Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn1>(manager) {}
    ~KEL_ErrorDiffusionConstType1Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    // The using line above keeps the overload with weights visible, which this override would
    // otherwise hide.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
};

extern template class KEL_ErrorDiffusionConstType1Engine<unsigned char>;
extern template class KEL_ErrorDiffusionConstType1Engine<unsigned short>;

}  // namespace kel
