/*
 * Spreads a pixel's error over twelve cells in three rows, in 48ths that add up to 48; the row
 * work is inherited, so only the start is defined here.
 */
#pragma once

#include "kel/src/core/errordiffusion/public/kel_errordiffusionkernelengine.h"

namespace kel {

// Kernel type 2 with its built-in weights.
template <class T>
class KEL_ErrorDiffusionConstType2Engine
    : public KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn2> {
public:
    explicit KEL_ErrorDiffusionConstType2Engine(KEL_Manager& manager)
        : KEL_ErrorDiffusionKernelEngine<T, errordiffusion_kernel::BuiltIn2>(manager) {}
    ~KEL_ErrorDiffusionConstType2Engine() override = default;

    using KEL_ErrorDiffusionEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
};

// Only declared here: a source file has to hold the explicit instantiation, or users fail to link.
extern template class KEL_ErrorDiffusionConstType2Engine<unsigned char>;
extern template class KEL_ErrorDiffusionConstType2Engine<unsigned short>;

}  // namespace kel
