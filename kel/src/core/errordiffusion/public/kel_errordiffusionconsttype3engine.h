/*
 * Spreads a pixel's error in shares of 8, 1, 1, 2 and 4 sixteenths, reaching three columns to the
 * left in the next row, hence the margin of 3 in the kernel.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 3 with its built-in weights.
template <class T>
class KEL_ErrorDiffusionConstType3Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn3> {
public:
    explicit KEL_ErrorDiffusionConstType3Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn3>(manager) {}
    ~KEL_ErrorDiffusionConstType3Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    // Overrides the start without weights; the inherited overload with weights stays visible
    // through the using line.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
};

extern template class KEL_ErrorDiffusionConstType3Engine<unsigned char>;
extern template class KEL_ErrorDiffusionConstType3Engine<unsigned short>;

}  // namespace kel
