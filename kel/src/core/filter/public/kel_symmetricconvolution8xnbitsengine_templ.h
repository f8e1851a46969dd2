#pragma once

#include "kel/src/core/filter/public/kel_convolutionenginebase.h"

namespace kel {

// Convolution with a kernel mirrored left to right, top to bottom or both: the samples under
// mirrored taps are added first and multiplied once by the coefficient they share. Only the
// left and upper coefficients are read.
template <class Real, class Pixel>
class KEL_SymmetricConvolution8xNBitsEngine : public KEL_ConvolutionEngineBase<Real, Pixel> {
public:
    explicit KEL_SymmetricConvolution8xNBitsEngine(KEL_Manager& manager)
        : KEL_ConvolutionEngineBase<Real, Pixel>(manager) {}
    ~KEL_SymmetricConvolution8xNBitsEngine() override = default;

    using KEL_ConvolutionEngineBase<Real, Pixel>::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Kernel<Real>& kernel, bool absolute);

    void process_xy(Pixel* out);
    void process_x(Pixel* out);
    void process_y(Pixel* out);
    bool is_symmetric_x(const KEL_Kernel<Real>& kernel) const;
    bool is_symmetric_y(const KEL_Kernel<Real>& kernel) const;

private:
    bool accept_kernel(const KEL_Kernel<Real>& kernel, const char* name) override;
    void compute(Pixel* out) override;
    // Coefficients (r0, c0) and (r1, c1) equal under the member's tolerance.
    bool same(const KEL_Kernel<Real>& kernel, std::uint64_t r0, std::uint64_t c0, std::uint64_t r1,
              std::uint64_t c1) const;

    bool symmetric_x = false;
    bool symmetric_y = false;
};

#define KEL_SYMMETRIC_ENGINE_EXTERN(R, P) \
    extern template class KEL_SymmetricConvolution8xNBitsEngine<R, P>;
KEL_CONVOLUTION_MEMBERS(KEL_SYMMETRIC_ENGINE_EXTERN)
#undef KEL_SYMMETRIC_ENGINE_EXTERN

}  // namespace kel
