#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kel/src/core/filter/public/kel_kernel.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {

namespace convolution_rows {
struct TapPair;
}

// What the general and the symmetric convolution engines share: the kernel copy, the
// edge-replicating row window and one output row per step. Sums are built a chunk of samples
// at a time, tap after tap over the whole chunk, so each sample's terms keep their order while
// the loops run across pixels.
template <class Real, class Pixel>
class KEL_ConvolutionEngineBase : public KEL_ProcessEngine {
public:
    static constexpr bool is_fixed = !std::is_same_v<Real, double>;

    explicit KEL_ConvolutionEngineBase(KEL_Manager& manager)
        : KEL_ProcessEngine(manager), kernel(manager) {}
    ~KEL_ConvolutionEngineBase() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;

    // Raw, no palette, the member's bits, "u_integer" or "floating".
    bool check_src_condition(const KEL_Header* header) const;

protected:
    // Samples summed per pass; the accumulators stay in the first-level cache.
    static constexpr std::uint64_t chunk = 512;

    // The whole initiation under the engine's own status text.
    bool start(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
               const KEL_Kernel<Real>& k, bool absolute_mode, const char* name);
    // Further kernel conditions of a member (the symmetric one tests its mirror axes).
    virtual bool accept_kernel(const KEL_Kernel<Real>& k, const char* name);
    // One output row from the current window, where the integer rows do not serve.
    virtual void compute(Pixel* out) = 0;
    // On 8-bit samples a kernel of small multiples of a power of two goes through the integer
    // row loops, whatever the member and its grouping of terms: every sum is exact there.
    bool integer_rows() const { return pairs_ != nullptr; }

    // Sample s0 of window row j at padded pixel p.
    const Pixel* sample(std::uint64_t j, std::uint64_t p, std::uint64_t s0) const {
        return reinterpret_cast<const Pixel*>(rows[j]) + p * channels + s0;
    }
    template <class Acc>
    Acc coefficient(std::uint64_t index) const {
        if constexpr (is_fixed) {
            return static_cast<Acc>(kernel.coefficients[index].raw());
        } else {
            return kernel.coefficients[index];
        }
    }
    // terms(acc, s0, n) adds every term of samples s0..s0+n-1 to acc (zeroed); the sums are
    // then written to out.
    template <class Terms>
    void each_chunk(Pixel* out, Terms&& terms) {
        if (exact_in_double_) {
            chunks<double>(out, terms);
        } else {
            chunks<long>(out, terms);
        }
    }

    Pixel max_value = 0;
    Pixel min_value = 0;
    std::uint16_t channels = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t bits = 8;
    bool floating = false;
    KEL_RingBufferOutlineCopy* ring = nullptr;
    unsigned char** rows = nullptr;
    std::uint64_t row_count = 0;
    std::uint64_t kernel_width = 1;
    std::uint64_t kernel_height = 1;
    KEL_Kernel<Real> kernel;
    bool absolute = false;

private:
    bool kernel_sums_bounded(const KEL_Kernel<Real>& k);
    // The kernel's non-zero taps in pairs when it has the integer form; false only when
    // memory runs out.
    bool plan_integer_rows();
    void integer_row(Pixel* out);
    template <class Acc, class Terms>
    void chunks(Pixel* out, Terms& terms) {
        Acc* acc = reinterpret_cast<Acc*>(acc_);
        const std::uint64_t total = width * channels;
        for (std::uint64_t s0 = 0; s0 < total; s0 += chunk) {
            const std::uint64_t n = std::min(chunk, total - s0);
            std::fill(acc, acc + n, Acc{0});
            terms(acc, s0, n);
            write(acc, out + s0, n);
        }
    }
    void write(const double* acc, Pixel* out, std::uint64_t n) const;
    void write(const long* acc, Pixel* out, std::uint64_t n) const;

    // Fixed sums bounded below 2^53 are exact in double, which vectorises where 64-bit
    // integer products do not; the double members always sum in double.
    bool exact_in_double_ = true;
    convolution_rows::TapPair* pairs_ = nullptr;  // null: compute() makes the rows
    std::uint64_t pair_count_ = 0;
    unsigned shift_ = 0;
    // Engines live in manager memory, which is aligned for std::max_align_t and no more.
    alignas(std::max_align_t) unsigned char acc_[chunk * 8];
};

// The terms of one sample group, added over n samples: the samples of the group first (in
// the member's group arithmetic G), then one product with the shared coefficient k.
template <class G, class Acc, class P>
inline void kel_add_terms(Acc* __restrict acc, const P* __restrict a, Acc k, std::uint64_t n) {
    for (std::uint64_t t = 0; t < n; ++t) {
        acc[t] += static_cast<Acc>(static_cast<G>(a[t])) * k;
    }
}
template <class G, class Acc, class P>
inline void kel_add_terms(Acc* __restrict acc, const P* __restrict a, const P* __restrict b, Acc k,
                          std::uint64_t n) {
    for (std::uint64_t t = 0; t < n; ++t) {
        const G g = static_cast<G>(static_cast<G>(a[t]) + static_cast<G>(b[t]));
        acc[t] += static_cast<Acc>(g) * k;
    }
}
template <class G, class Acc, class P>
inline void kel_add_terms(Acc* __restrict acc, const P* __restrict a, const P* __restrict b,
                          const P* __restrict c, const P* __restrict d, Acc k, std::uint64_t n) {
    for (std::uint64_t t = 0; t < n; ++t) {
        G g = static_cast<G>(static_cast<G>(a[t]) + static_cast<G>(b[t]));
        g = static_cast<G>(g + static_cast<G>(c[t]));
        g = static_cast<G>(g + static_cast<G>(d[t]));
        acc[t] += static_cast<Acc>(g) * k;
    }
}

// Mirrored integer samples add exactly in int; floating ones in their own precision.
template <class Pixel>
using KEL_SampleGroup = std::conditional_t<std::is_integral_v<Pixel>, int, Pixel>;

#define KEL_CONVOLUTION_MEMBERS(X)  \
    X(double, unsigned char)        \
    X(double, unsigned short)       \
    X(double, float)                \
    X(double, double)               \
    X(KEL_FixedReal, unsigned char) \
    X(KEL_FixedReal, unsigned short)

#define KEL_CONVOLUTION_EXTERN(R, P) extern template class KEL_ConvolutionEngineBase<R, P>;
KEL_CONVOLUTION_MEMBERS(KEL_CONVOLUTION_EXTERN)
#undef KEL_CONVOLUTION_EXTERN

}  // namespace kel
