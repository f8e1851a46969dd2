/*
 * Runs a convolution one output row per call. start() validates the header and kernel, copies the
 * kernel, and builds the ring of source rows, the table of row pointers and, for 8-bit pixels, an
 * integer plan when the kernel allows one. Each execute() then advances the ring, takes its row
 * pointers and computes one row through the integer plan or through compute(), whose sums the
 * write() methods can turn into samples. terminate() releases the ring, the pointer table and the
 * plan.
 */
#include "kel/src/core/filter/public/kel_convolutionenginebase.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "kel/src/core/filter/source/kel_convolutionintegerrows.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

template <class Pixel>
constexpr Pixel largest() {
    return std::numeric_limits<Pixel>::max();
}
template <class Pixel>
constexpr Pixel smallest() {
    // For a floating type min() is the smallest positive normal number, so the lowest value is the
    // negated maximum.
    return std::is_integral_v<Pixel> ? Pixel{0} : -std::numeric_limits<Pixel>::max();
}

// Every whole number up to 2^53 in magnitude has an exact double.
constexpr std::uint64_t double_exact_limit = std::uint64_t{1} << 53;

}  // namespace

// The sample size must equal the Pixel of this instance, because execute() casts the output row to
// Pixel without converting.
template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::check_src_condition(const KEL_Header* header) const {
    const KEL_DataType* type = header->data_type();
    return header->palette().is_empty() && header->bits == sizeof(Pixel) * 8 &&
           header->encode_type() == KEL_EncodeType::raw() &&
           (type == KEL_DataType::u_integer_id || type == KEL_DataType::floating_id);
}

// Takes any kernel here. start() calls it once the common checks have passed and before the kernel
// is copied; on false, start() ends without setting a status itself.
template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::accept_kernel(const KEL_Kernel<Real>&, const char*) {
    return true;
}

// Refuses kernels whose sums have no defined sample: a non-finite double coefficient, a
// double sum that can leave the finite range on integer samples, or a fixed sum past 64 bits.
// The fixed members also learn here whether their sums stay exact in double.
template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::kernel_sums_bounded(const KEL_Kernel<Real>& k) {
    std::uint64_t n = 0;
    if (!k.count(n)) {
        return false;
    }
    if constexpr (is_fixed) {
        kel_int128 magnitude = 0;
        const kel_int128 limit = std::numeric_limits<long>::max();
        // Stopping at the first excess keeps the 128-bit total small however many coefficients
        // follow. A partial total past the limit still fails both tests below.
        for (std::uint64_t i = 0; i < n && magnitude <= limit; ++i) {
            const long raw = k.coefficients[i].raw();
            // Negating in unsigned arithmetic gives the right magnitude even for the most negative
            // long, whose signed negation would overflow.
            magnitude +=
                raw < 0 ? 0 - static_cast<unsigned long>(raw) : static_cast<unsigned long>(raw);
        }
        // The bound covers the worst case, each sample at its maximum with signs aligned, so
        // partial sums stay exact too. For 8-bit samples it holds while the coefficient magnitudes
        // add up to less than about 2.1 million.
        exact_in_double_ = magnitude * largest<Pixel>() < double_exact_limit;
        // Dividing the limit keeps the comparison simple: within it, no sum or partial sum of raw
        // products can leave a signed 64-bit integer.
        return magnitude <= limit / largest<Pixel>();
    } else {
        double magnitude = 0.0;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (!std::isfinite(k.coefficients[i])) {
                return false;
            }
            magnitude += std::fabs(k.coefficients[i]);
        }
        // Floating samples have no useful upper bound to test against, so finite coefficients are
        // enough for them; write() limits their sums.
        return !std::is_integral_v<Pixel> || std::isfinite(magnitude * largest<Pixel>());
    }
}

template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::start(const KEL_Header* header, KEL_SrcBuffer* src,
                                                   KEL_DstBuffer* dst, const KEL_Kernel<Real>& k,
                                                   bool absolute_mode, const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    // The base engine is set up first; the checks that follow report through manager() under the
    // caller's name.
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // The order matters: kernel_sums_bounded() reads the coefficients, so it must come after the
    // null test. The centre has to lie inside the kernel, so a 3 wide kernel takes center_x 0 to
    // 2.
    if (k.width == 0 || k.height == 0 || k.center_x >= k.width || k.center_y >= k.height ||
        k.coefficients == nullptr || !kernel_sums_bounded(k)) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!accept_kernel(k, name)) {
        return false;
    }
    kernel_width = k.width;
    kernel_height = k.height;
    // From here on the engine works from its own copy; the ring and the integer plan are both
    // built from it, so they must come later.
    if (!kernel.copy_from(k)) {
        return false;
    }
    channels = header->channels;
    width = header->width;
    height = header->height;
    bits = header->bits;
    floating = header->data_type() == KEL_DataType::floating_id;
    absolute = absolute_mode;
    max_value = largest<Pixel>();
    min_value = smallest<Pixel>();
    ring = KEL_RingBufferOutlineCopy::create(manager(), src, header, kernel);
    if (ring == nullptr) {
        return false;
    }
    // Holds one pointer per kernel row, not samples; execute() refills it for each output row.
    rows = static_cast<unsigned char**>(manager().allocate(kernel_height * sizeof(unsigned char*)));
    if (rows == nullptr) {
        return false;
    }
    output_header().width = width;
    output_header().height = height;
    std::uint64_t row = 0;
    if (!KEL_Header::row_bytes(manager(), width, bits, channels, row)) {
        return false;
    }
    // The output block size is set here because execute() releases exactly that many bytes per
    // row. The integer plan comes last, as it needs the copied kernel, its dimensions and the
    // channel count.
    return dst->block_bytes(row) && plan_integer_rows();
}

// The symmetric members apply the left and upper coefficients to their mirrored taps. For a
// kernel of the integer form that is the whole kernel: two different coefficients of it lie
// at least 2^-24 apart, so mirrored ones that passed the symmetry test are equal.
template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::plan_integer_rows() {
    if constexpr (std::is_same_v<Pixel, unsigned char>) {
        const std::uint64_t n = kernel_width * kernel_height;
        auto* numerators = static_cast<std::int16_t*>(manager().allocate(n * sizeof(std::int16_t)));
        if (numerators == nullptr) {
            return false;
        }
        bool ok = true;
        // A kernel without the integer form is no failure: ok stays true, no pairs are stored and
        // the rows go through compute(). Only a failed allocation makes start() fail.
        if (convolution_rows::integer_numerators(kernel.coefficients, n, numerators, shift_)) {
            // Room for the worst case, in which no coefficient is zero: nine taps need five pairs,
            // the last one half used.
            pairs_ = static_cast<convolution_rows::TapPair*>(
                manager().allocate((n + 1) / 2 * sizeof(convolution_rows::TapPair)));
            ok = pairs_ != nullptr;
            if (ok) {
                pair_count_ =
                    convolution_rows::pair_taps(numerators, n, kernel_width, channels, pairs_);
            }
        }
        // The numerators are only scratch space; pair_taps() has packed their values into the
        // pairs.
        manager().deallocate(numerators);
        return ok;
    } else {
        return true;
    }
}

template <class Real, class Pixel>
void KEL_ConvolutionEngineBase<Real, Pixel>::integer_row(Pixel* out) {
    if constexpr (std::is_same_v<Pixel, unsigned char>) {
        // Chosen once on first use and then shared by all engines of this instance, so the
        // processor is not queried for every row.
        static const convolution_rows::Row row = convolution_rows::best_row();
        // Absolute mode is ignored for floating sources, the same condition that write() applies.
        const convolution_rows::IntegerKernel plan{pairs_, pair_count_, shift_,
                                                   absolute && !floating};
        row(plan, rows, out, width * channels);
    } else {
        (void)out;
    }
}

template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::execute() {
    // Counted before the test, so calls past the last row fail without touching the ring or the
    // output.
    ++row_count;
    if (row_count > height) {
        return false;
    }
    // The ring must advance before its row pointers are read, as they describe the window for this
    // output row.
    if (!ring->fill()) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    // Copies the pointers, not the pixels. Both paths below read the window through this table.
    std::memcpy(rows, ring->rows(), kernel_height * sizeof(unsigned char*));
    if (integer_rows()) {
        integer_row(reinterpret_cast<Pixel*>(out));
    } else {
        compute(reinterpret_cast<Pixel*>(out));
    }
    return dst()->release(dst()->block_bytes());
}

// The pointers are cleared after release, so a repeated call does not destroy the ring a second
// time.
template <class Real, class Pixel>
bool KEL_ConvolutionEngineBase<Real, Pixel>::terminate() {
    if (ring != nullptr) {
        ring->destroy();
        ring = nullptr;
    }
    manager().deallocate(rows);
    rows = nullptr;
    manager().deallocate(pairs_);
    pairs_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

// Sums held in double: clamped (or their magnitude limited), integer samples rounded half
// up. The fixed members' sums are exact integers here, so their value v = sum x 2^-24 is
// exact, and once clamped, v + 0.5 truncated is (sum + 0x800000) >> 24. Clamping before the
// rounding lets the loops run without branches.
template <class Real, class Pixel>
void KEL_ConvolutionEngineBase<Real, Pixel>::write(const double* acc, Pixel* out,
                                                   std::uint64_t n) const {
    const double hi = static_cast<double>(max_value);
    const double lo = static_cast<double>(min_value);
    constexpr double scale = is_fixed ? 1.0 / 16777216.0 : 1.0;
    if constexpr (std::is_integral_v<Pixel>) {
        if (absolute && !floating) {
            for (std::uint64_t t = 0; t < n; ++t) {
                // Taking the magnitude first makes a sum of -3.5 come out as 4, and the cap keeps
                // the value in range of the int conversion.
                const double a = std::min(std::fabs(acc[t] * scale), hi);
                out[t] = static_cast<Pixel>(static_cast<int>(a + 0.5));
            }
        } else {
            for (std::uint64_t t = 0; t < n; ++t) {
                // A fixed sum of 0x1800000 is 1.5, which becomes 2.0 and is stored as 2. A value
                // of 255.3 is cut to 255 first, so the added half cannot carry it to 256.
                const double v = std::min(std::max(acc[t] * scale, lo), hi);
                out[t] = static_cast<Pixel>(static_cast<int>(v + 0.5));
            }
        }
    } else {
        // NaN samples of floating sources stay NaN.
        for (std::uint64_t t = 0; t < n; ++t) {
            const double v = acc[t];
            // Both comparisons are false for a NaN, which therefore falls through to the cast.
            out[t] = v < lo ? min_value : v > hi ? max_value : static_cast<Pixel>(v);
        }
    }
}

// Fixed sums (value x 2^24): bounds tested on the value, halves rounded up.
template <class Real, class Pixel>
void KEL_ConvolutionEngineBase<Real, Pixel>::write(const long* acc, Pixel* out,
                                                   std::uint64_t n) const {
    if constexpr (is_fixed) {
        constexpr double scale = 1.0 / 16777216.0;
        const double hi = static_cast<double>(max_value);
        const double lo = static_cast<double>(min_value);
        if (absolute && !floating) {
            for (std::uint64_t t = 0; t < n; ++t) {
                // The negation cannot overflow: kernel_sums_bounded() kept the sums within plus or
                // minus the largest long.
                const long a = acc[t] < 0 ? -acc[t] : acc[t];
                out[t] = static_cast<double>(a) * scale > hi
                             ? max_value
                             : static_cast<Pixel>(KEL_FixedReal::round_unsigned(a));
            }
        } else {
            for (std::uint64_t t = 0; t < n; ++t) {
                const double v = static_cast<double>(acc[t]) * scale;
                // Values outside the range are replaced before rounding, so round_unsigned() sees
                // only sums that belong to a sample.
                out[t] = v < lo   ? min_value
                         : v > hi ? max_value
                                  : static_cast<Pixel>(KEL_FixedReal::round_unsigned(acc[t]));
            }
        }
    } else {
        (void)acc;
        (void)out;
        (void)n;
    }
}

#define KEL_CONVOLUTION_INSTANCE(R, P) template class KEL_ConvolutionEngineBase<R, P>;
// The templates are defined in this source file, so each listed pair of Real and Pixel has to be
// instantiated here.
KEL_CONVOLUTION_MEMBERS(KEL_CONVOLUTION_INSTANCE)
#undef KEL_CONVOLUTION_INSTANCE

}  // namespace kel
