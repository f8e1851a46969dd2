/*
 * Adds up kernel taps over the source window, a chunk of samples at a time. initiate() must come
 * first, since it allocates the scratch rows that compute() fills in the double case, and
 * terminate() gives them back. With double accumulators compute() widens the window rows once and
 * hands them to a routine picked at run time; otherwise it adds tap by tap from the source
 * samples.
 */
#include "kel/src/core/filter/public/kel_convolution8xnbitsengine_templ.h"

#include "kel/src/core/filter/source/kel_convolutiondoublerows.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

template <class Real, class Pixel>
bool KEL_Convolution8xNbitsEngine<Real, Pixel>::initiate(const KEL_Header* header,
                                                         KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                                         const KEL_Kernel<Real>& kernel,
                                                         bool absolute) {
    static const char* const name = "KEL_Convolution8xNbitsEngine::initiate()";
    if (!this->start(header, src, dst, kernel, absolute, name)) {
        return false;
    }
    // Integer rows get no scratch buffer, so the double branch of compute() must not run for them.
    if (this->integer_rows()) {
        return true;
    }
    // The ring buffer has checked that a widened row fits in 64 bits; the window's rows
    // together may not.
    unsigned long bytes = 0;
    if (__builtin_mul_overflow(span() * 8, this->kernel_height, &bytes)) {
        this->manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    // Room for kernel_height rows of span() doubles, reused from chunk to chunk.
    converted_ = this->manager().allocate(bytes);
    return converted_ != nullptr;
}

template <class Real, class Pixel>
bool KEL_Convolution8xNbitsEngine<Real, Pixel>::terminate() {
    this->manager().deallocate(converted_);
    // Cleared so that a repeated terminate() does not free the block twice.
    converted_ = nullptr;
    return KEL_ConvolutionEngineBase<Real, Pixel>::terminate();
}

template <class Real, class Pixel>
void KEL_Convolution8xNbitsEngine<Real, Pixel>::compute(Pixel* out) {
    this->each_chunk(out, [this](auto* acc, std::uint64_t s0, std::uint64_t n) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        if constexpr (std::is_same_v<Acc, double> && !this->is_fixed) {
            // The window rows of the chunk in double once; the taps then only read them.
            double* rows = static_cast<double*>(converted_);
            // The last tap lies (kernel_width - 1) * channels samples past the first: 30 RGB
            // samples under a kernel 3 wide need 30 + 2 * 3 = 36.
            const std::uint64_t used = n + (this->kernel_width - 1) * this->channels;
            for (std::uint64_t j = 0; j < this->kernel_height; ++j) {
                const Pixel* samples = this->sample(j, 0, s0);
                double* row = rows + j * span();
                for (std::uint64_t t = 0; t < used; ++t) {
                    row[t] = static_cast<double>(samples[t]);
                }
            }
            static const convolution_rows::SumTaps sum_taps = convolution_rows::best_sum_taps();
            sum_taps(acc, rows, this->kernel.coefficients, this->kernel_width, this->kernel_height,
                     this->channels, span(), n);
        } else {
            for (std::uint64_t j = 0; j < this->kernel_height; ++j) {
                for (std::uint64_t i = 0; i < this->kernel_width; ++i) {
                    kel_add_terms<Acc>(acc, this->sample(j, i, s0),
                                       this->template coefficient<Acc>(j * this->kernel_width + i),
                                       n);
                }
            }
        }
    });
}

#define KEL_CONVOLUTION_ENGINE_INSTANCE(R, P) template class KEL_Convolution8xNbitsEngine<R, P>;
// The list has to contain each Real and Pixel pair that by_bits() builds, since the bodies are
// defined in this source file.
KEL_CONVOLUTION_MEMBERS(KEL_CONVOLUTION_ENGINE_INSTANCE)
#undef KEL_CONVOLUTION_ENGINE_INSTANCE

}  // namespace kel
