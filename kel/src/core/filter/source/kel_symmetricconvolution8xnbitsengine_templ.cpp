/*
 * Convolves with a kernel that mirrors left to right, top to bottom or both, handing samples that
 * share a coefficient to one kel_add_terms() call. accept_kernel() records which symmetries hold
 * and refuses a kernel with neither. compute() picks its loop from those two flags, so it relies
 * on accept_kernel() having run. Each loop visits the unmirrored part of the kernel and derives
 * the mirrored taps by index, adding into the accumulators that each_chunk() supplies.
 */
#include "kel/src/core/filter/public/kel_symmetricconvolution8xnbitsengine_templ.h"

#include <cmath>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

template <class Real, class Pixel>
bool KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::initiate(const KEL_Header* header,
                                                                  KEL_SrcBuffer* src,
                                                                  KEL_DstBuffer* dst,
                                                                  const KEL_Kernel<Real>& kernel,
                                                                  bool absolute) {
    return this->start(header, src, dst, kernel, absolute,
                       "KEL_SymmetricConvolution8xNBitsEngine::initiate()");
}

// Takes two row and column positions and compares their coefficients, which are stored row by row.
template <class Real, class Pixel>
bool KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::same(const KEL_Kernel<Real>& kernel,
                                                              std::uint64_t r0, std::uint64_t c0,
                                                              std::uint64_t r1,
                                                              std::uint64_t c1) const {
    const Real a = kernel.coefficients[r0 * kernel.width + c0];
    const Real b = kernel.coefficients[r1 * kernel.width + c1];
    if constexpr (this->is_fixed) {
        return a == b;
    } else {
        // The tolerance is absolute and absorbs rounding: 0.1 + 0.2 and 0.3 differ by 2^-54 and
        // count as equal. A NaN fails the comparison, so it never counts as symmetric.
        return std::fabs(a - b) <= 0x1p-52;
    }
}

template <class Real, class Pixel>
bool KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::is_symmetric_x(
    const KEL_Kernel<Real>& kernel) const {
    // Mirroring needs a middle column with the center on it, such as width 5 with center_x 2. A
    // kernel of width 1 with center_x 0 passes without any comparison.
    if (kernel.width % 2 == 0 || kernel.center_x != kernel.width / 2) {
        return false;
    }
    for (std::uint64_t r = 0; r < kernel.height; ++r) {
        // Stopping before the center compares each pair once: for width 5, columns 0 with 4 and 1
        // with 3.
        for (std::uint64_t c = 0; c < kernel.center_x; ++c) {
            if (!same(kernel, r, c, r, kernel.width - 1 - c)) {
                return false;
            }
        }
    }
    return true;
}

template <class Real, class Pixel>
bool KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::is_symmetric_y(
    const KEL_Kernel<Real>& kernel) const {
    if (kernel.height % 2 == 0 || kernel.center_y != kernel.height / 2) {
        return false;
    }
    // Rows above the center are compared with their mirrors across the full width; for height 3
    // that is row 0 with row 2.
    for (std::uint64_t r = 0; r < kernel.center_y; ++r) {
        for (std::uint64_t c = 0; c < kernel.width; ++c) {
            if (!same(kernel, r, c, kernel.height - 1 - r, c)) {
                return false;
            }
        }
    }
    return true;
}

template <class Real, class Pixel>
bool KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::accept_kernel(
    const KEL_Kernel<Real>& kernel, const char* name) {
    // Both flags are set before the decision, because compute() needs to know whether one or both
    // hold.
    symmetric_x = is_symmetric_x(kernel);
    symmetric_y = is_symmetric_y(kernel);
    if (!symmetric_x && !symmetric_y) {
        this->manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    return true;
}

template <class Real, class Pixel>
void KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::compute(Pixel* out) {
    // An accepted kernel that is not symmetric in x must be symmetric in y, so no third check is
    // needed here.
    if (!symmetric_x) {
        process_y(out);
    } else if (symmetric_y) {
        process_xy(out);
    } else {
        process_x(out);
    }
}

template <class Real, class Pixel>
void KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::process_xy(Pixel* out) {
    using G = KEL_SampleGroup<Pixel>;
    const std::uint64_t w = this->kernel_width;
    const std::uint64_t h = this->kernel_height;
    const std::uint64_t n = this->kernel.center_x;
    const std::uint64_t m = this->kernel.center_y;
    // The accumulator type is left to each_chunk(); Acc recovers it so that the coefficient is
    // fetched in the matching form. s0 is the chunk's start, passed on to each sample lookup.
    this->each_chunk(out, [&](auto* acc, std::uint64_t s0, std::uint64_t count) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        const auto k = [&](std::uint64_t j, std::uint64_t p) {
            return this->template coefficient<Acc>(j * w + p);
        };
        const auto s = [&](std::uint64_t j, std::uint64_t p) { return this->sample(j, p, s0); };
        // A kernel 5 wide and 3 high has n = 2 and m = 1: two groups of four, one pair in the
        // middle column, two pairs in the middle row and the center. That covers 8 + 2 + 4 + 1 =
        // 15 taps with 6 coefficients.
        for (std::uint64_t j = 0; j < m; ++j) {
            for (std::uint64_t p = 0; p < n; ++p) {
                kel_add_terms<G>(acc, s(j, p), s(j, w - 1 - p), s(h - 1 - j, p),
                                 s(h - 1 - j, w - 1 - p), k(j, p), count);
            }
            // The middle column is its own left-right mirror, so only the top and bottom samples
            // are added; four terms would count each twice.
            kel_add_terms<G>(acc, s(j, n), s(h - 1 - j, n), k(j, n), count);
        }
        for (std::uint64_t p = 0; p < n; ++p) {
            kel_add_terms<G>(acc, s(m, p), s(m, w - 1 - p), k(m, p), count);
        }
        // The center has no mirror and is added once.
        kel_add_terms<G>(acc, s(m, n), k(m, n), count);
    });
}

template <class Real, class Pixel>
void KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::process_x(Pixel* out) {
    using G = KEL_SampleGroup<Pixel>;
    const std::uint64_t w = this->kernel_width;
    const std::uint64_t n = this->kernel.center_x;
    this->each_chunk(out, [&](auto* acc, std::uint64_t s0, std::uint64_t count) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        for (std::uint64_t j = 0; j < this->kernel_height; ++j) {
            // For width 5 the pairs are columns 0 and 4, then 1 and 3; column 2 follows alone.
            // Every row is visited, since rows need not mirror here.
            for (std::uint64_t p = 0; p < n; ++p) {
                kel_add_terms<G>(acc, this->sample(j, p, s0), this->sample(j, w - 1 - p, s0),
                                 this->template coefficient<Acc>(j * w + p), count);
            }
            kel_add_terms<G>(acc, this->sample(j, n, s0),
                             this->template coefficient<Acc>(j * w + n), count);
        }
    });
}

template <class Real, class Pixel>
void KEL_SymmetricConvolution8xNBitsEngine<Real, Pixel>::process_y(Pixel* out) {
    using G = KEL_SampleGroup<Pixel>;
    const std::uint64_t w = this->kernel_width;
    const std::uint64_t h = this->kernel_height;
    const std::uint64_t m = this->kernel.center_y;
    this->each_chunk(out, [&](auto* acc, std::uint64_t s0, std::uint64_t count) {
        using Acc = std::remove_pointer_t<decltype(acc)>;
        for (std::uint64_t j = 0; j < m; ++j) {
            // All columns are walked, because only the rows are known to mirror.
            for (std::uint64_t p = 0; p < w; ++p) {
                kel_add_terms<G>(acc, this->sample(j, p, s0), this->sample(h - 1 - j, p, s0),
                                 this->template coefficient<Acc>(j * w + p), count);
            }
        }
        // The middle row pairs with itself, so it is left out of the loop above and added once.
        for (std::uint64_t p = 0; p < w; ++p) {
            kel_add_terms<G>(acc, this->sample(m, p, s0),
                             this->template coefficient<Acc>(m * w + p), count);
        }
    });
}

#define KEL_SYMMETRIC_ENGINE_INSTANCE(R, P) \
    template class KEL_SymmetricConvolution8xNBitsEngine<R, P>;
// The member definitions are in this source file, so the type pairs that other sources use have to
// be instantiated here.
KEL_CONVOLUTION_MEMBERS(KEL_SYMMETRIC_ENGINE_INSTANCE)
#undef KEL_SYMMETRIC_ENGINE_INSTANCE

}  // namespace kel
