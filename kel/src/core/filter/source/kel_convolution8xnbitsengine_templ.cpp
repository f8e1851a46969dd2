#include "kel/src/core/filter/public/kel_convolution8xnbitsengine_templ.h"

namespace kel {

template <class Real, class Pixel>
bool KEL_Convolution8xNbitsEngine<Real, Pixel>::initiate(const KEL_Header* header,
                                                         KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                                         const KEL_Kernel<Real>& kernel,
                                                         bool absolute) {
    return this->start(header, src, dst, kernel, absolute,
                       "KEL_Convolution8xNbitsEngine::initiate()");
}

template <class Real, class Pixel>
void KEL_Convolution8xNbitsEngine<Real, Pixel>::compute(Pixel* out) {
    this->each_chunk(out, [this](auto* acc, std::uint64_t s0, std::uint64_t n) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        for (std::uint64_t j = 0; j < this->kernel_height; ++j) {
            for (std::uint64_t i = 0; i < this->kernel_width; ++i) {
                kel_add_terms<Acc>(acc, this->sample(j, i, s0),
                                   this->template coefficient<Acc>(j * this->kernel_width + i),
                                   n);
            }
        }
    });
}

#define KEL_CONVOLUTION_ENGINE_INSTANCE(R, P) template class KEL_Convolution8xNbitsEngine<R, P>;
KEL_CONVOLUTION_MEMBERS(KEL_CONVOLUTION_ENGINE_INSTANCE)
#undef KEL_CONVOLUTION_ENGINE_INSTANCE

}  // namespace kel
