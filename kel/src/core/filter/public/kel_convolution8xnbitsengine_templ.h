#pragma once

#include "kel/src/core/filter/public/kel_convolutionenginebase.h"

namespace kel {

// Every sample the weighted sum of the kernel's window, taps in row order.
template <class Real, class Pixel>
class KEL_Convolution8xNbitsEngine : public KEL_ConvolutionEngineBase<Real, Pixel> {
public:
    explicit KEL_Convolution8xNbitsEngine(KEL_Manager& manager)
        : KEL_ConvolutionEngineBase<Real, Pixel>(manager) {}
    ~KEL_Convolution8xNbitsEngine() override = default;

    using KEL_ConvolutionEngineBase<Real, Pixel>::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Kernel<Real>& kernel, bool absolute);

    bool terminate() override;

private:
    void compute(Pixel* out) override;
    // Elements of one converted window row: a chunk and the taps' reach.
    std::uint64_t span() const { return this->chunk + (this->kernel_width - 1) * this->channels; }

    // The double members' window rows of a chunk, converted once.
    void* converted_ = nullptr;
};

#define KEL_CONVOLUTION_ENGINE_EXTERN(R, P) \
    extern template class KEL_Convolution8xNbitsEngine<R, P>;
KEL_CONVOLUTION_MEMBERS(KEL_CONVOLUTION_ENGINE_EXTERN)
#undef KEL_CONVOLUTION_ENGINE_EXTERN

}  // namespace kel
