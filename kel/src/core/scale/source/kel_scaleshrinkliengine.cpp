/*
 * Reduces an image on both axes at once, blending for each output pixel the 2 x 2 source samples
 * around its centre. initiate() checks the sizes and works out a sample offset and a fraction for
 * each output column; each execute() then moves a two-row window down to the rows around
 * y_position and writes one row. skip() passes over an output row and shares row_count,
 * advance_count and y_position with execute(), so both must move them in step. When both ratios
 * are even whole numbers the centre lies midway between samples, and plain means of four replace
 * the weighted blend.
 */
#include "kel/src/core/scale/public/kel_scaleshrinkliengine.h"

#include "kel/src/core/scale/source/kel_scalebilinearbytes.h"
#include "kel/src/core/scale/source/kel_scalebilinearplan.h"
#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scaleclones.h"
#include "kel/src/core/scale/source/kel_scalepairmeans.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalerow.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleShrinkLIEngine::initiate()";
// The spacing of doubles at 1.0; whole_even() accepts a ratio this close to a whole number.
constexpr double kEpsilon = 2.220446049250313e-16;

using Fixed = KEL_FixedRealImpl<long, 24ul>;

long fixed_product(long a, long b) { return (Fixed::from_raw(a) * Fixed::from_raw(b)).raw(); }

// The four-sample blend in each arithmetic. A single channel takes the nested form, several
// channels the form with the four weights worked out once per pixel; the two truncate the
// product of the fractions at different places.
struct FixedBlend {
    // For byte samples |v| < 2^34 and 0 <= fy <= 2^24: the product fits 64 bits, and its
    // arithmetic shift is the same floor as the 128-bit one.
    template <bool Unsigned, class T>
    static long one_channel(T a0, T a1, T b0, T b1, long fx, long fy) {
        // The difference between the lower and the upper row at fx, in raw fixed point. With a =
        // 10, 20, b = 30, 60 and both fractions a half, v stands for 20 + 0.5 x 20 = 30, the upper
        // row gives 15, and the result is 15 + 0.5 x 30 = 30.
        const long v = ((long{b0} - a0) << 24) + fx * (long{b1} - b0 - a1 + a0);
        // For 16-bit samples v can come near 2^40 and v x fy near 2^64, which a signed long cannot
        // hold, so they take the wider product.
        const long vy = sizeof(T) == 1 ? (v * fy) >> 24 : fixed_product(v, fy);
        return KEL_ScaleRounding::round<Unsigned>((long{a0} << 24) + fx * (long{a1} - a0) + vy);
    }
    struct Weights {
        long w00, w10, w01, w11;
    };
    // One product is worked out and the other three weights come from it by subtraction, so
    // whatever it loses in truncation cancels and the sum stays exactly 2^24. Two halves give 2^22
    // for each weight.
    static Weights weights(long fx, long fy) {
        const long w11 = fixed_product(fx, fy);
        return {Fixed::one - fy - fx + w11, fx - w11, fy - w11, w11};
    }
    // The weights sum to 2^24, so unsigned 8-bit sums fit 32 bits.
    template <bool Unsigned, class T>
    static long several(T a0, T a1, T b0, T b1, const Weights& w) {
        if constexpr (Unsigned && std::is_same_v<T, unsigned char>) {
            const auto u = [](long v) { return static_cast<std::uint32_t>(v); };
            const std::uint32_t sum = u(w.w00) * a0 + u(w.w10) * a1 + u(w.w01) * b0 + u(w.w11) * b1;
            // The largest sum is 255 x 2^24; with the half of 2^23 it is 4286578688, still below
            // 2^32.
            return static_cast<long>((sum + static_cast<std::uint32_t>(Fixed::half)) >> 24);
        } else {
            return KEL_ScaleRounding::round<Unsigned>(w.w00 * a0 + w.w10 * a1 + w.w01 * b0 +
                                                      w.w11 * b1);
        }
    }
};

struct DoubleBlend {
    template <bool Unsigned, class T>
    static long one_channel(long a0, long a1, long b0, long b1, double fx, double fy) {
        const double v =
            (static_cast<double>(b1 - b0 - a1 + a0) * fx + static_cast<double>(b0 - a0)) * fy +
            (static_cast<double>(a1 - a0) * fx + static_cast<double>(a0));
        return KEL_ScaleRounding::round<Unsigned>(v);
    }
    struct Weights {
        double w00, w10, w01, w11;
    };
    static Weights weights(double fx, double fy) {
        const double w11 = fy * fx;
        return {(w11 + 1) - (fy + fx), fx - w11, fy - w11, w11};
    }
    template <bool Unsigned, class T>
    static long several(T a0, T a1, T b0, T b1, const Weights& w) {
        // The grouping of the terms is part of the result: floating-point sums in another order
        // can differ in the last bits and so round to another sample.
        const double v = (static_cast<double>(b1) * w.w11 + static_cast<double>(b0) * w.w01) +
                         (static_cast<double>(a1) * w.w10 + static_cast<double>(a0) * w.w00);
        return KEL_ScaleRounding::round<Unsigned>(v);
    }
};

template <class R>
using Blend = std::conditional_t<std::is_same_v<R, double>, DoubleBlend, FixedBlend>;

// Every output sample of rows a (upper) and b (lower); CH 0 means the run-time count.
template <unsigned CH, bool Unsigned, class B, class T, class F>
KEL_SCALE_ROW_CLONES void bilinear(const T* a, const T* b, const std::uint64_t* offsets,
                                   const F* fractions, std::uint64_t count, std::uint64_t channels,
                                   F fy, T* out) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        // Offsets count samples, not pixels, from the start of the row. Each must be at most
        // (width - 2) x channels, because the right-hand neighbour ch samples further on is read
        // too.
        const T* pa = a + offsets[i];
        const T* pb = b + offsets[i];
        if constexpr (CH == 1) {
            out[0] = static_cast<T>(
                B::template one_channel<Unsigned, T>(pa[0], pa[1], pb[0], pb[1], fractions[i], fy));
        } else {
            const auto w = B::weights(fractions[i], fy);
            for (std::uint64_t c = 0; c < ch; ++c) {
                out[c] = static_cast<T>(
                    B::template several<Unsigned>(pa[c], pa[c + ch], pb[c], pb[c + ch], w));
            }
        }
    }
}

// The rounded mean of four samples; halves go away from zero.
template <bool Unsigned>
inline long mean_of_four(long s) {
    // The shift rounds down, so negative sums add 1 and not 2: -6 gives -5 >> 2 = -2, while -5
    // gives -4 >> 2 = -1. For a positive 6 it is 8 >> 2 = 2.
    return Unsigned || s > 0 ? (s + 2) >> 2 : (s + 1) >> 2;
}

// The 2 x 2 means of a one-channel reduction by 2, indexed and unaliased so that the loop
// vectorises.
template <bool Unsigned, class T>
KEL_SCALE_ROW_CLONES void pair_means(const T* __restrict a, const T* __restrict b,
                                     std::uint64_t count, T* __restrict out) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const long s = long{a[2 * i]} + a[2 * i + 1] + b[2 * i] + b[2 * i + 1];
        out[i] = static_cast<T>(mean_of_four<Unsigned>(s));
    }
}

// The 2 x 2 means of an even whole reduction by step fx; halves go away from zero.
template <unsigned CH, bool Unsigned, class T>
KEL_SCALE_ROW_CLONES void block_means(const T* a, const T* b, std::uint64_t count,
                                      std::uint64_t channels, std::uint64_t fx,
                                      std::uint64_t row_samples, T* out) {
    if constexpr (CH == 1) {
        if (fx == 2) {
            std::uint64_t done = 0;
            if constexpr (Unsigned && std::is_same_v<T, unsigned char>) {
                done = kel_scale_pair_means_vector(a, b, count, out);
            }
            // Finishes what the vector code left, or does the whole row when done is 0. Each
            // output sample uses up two input samples.
            pair_means<Unsigned>(a + 2 * done, b + 2 * done, count - done, out + done);
            return;
        }
    }
    if constexpr (CH == 3 && Unsigned && std::is_same_v<T, unsigned char>) {
        if (fx == 2) {
            const std::uint64_t done =
                kel_scale_pixel_pair_means_vector(a, b, row_samples, count, out);
            // A pixel done uses two input pixels of three samples. The general loop below goes on
            // from here, and row_samples no longer fits the moved pointers.
            a += 6 * done;
            b += 6 * done;
            out += 3 * done;
            count -= done;
        }
    }
    const std::uint64_t ch = CH != 0 ? CH : channels;
    const std::uint64_t step = fx * ch;
    // Only the two middle columns of each step count, not the whole block: for fx = 4 the first
    // output takes pixels 1 and 2, the next 5 and 6. A reduction has a ratio above 1, so an even
    // fx is at least 2 and the subtraction cannot go below 0.
    a += (fx / 2 - 1) * ch;
    b += (fx / 2 - 1) * ch;
    for (std::uint64_t i = 0; i < count; ++i, a += step, b += step, out += ch) {
        for (std::uint64_t c = 0; c < ch; ++c) {
            const long s = long{a[c]} + a[c + ch] + b[c] + b[c + ch];
            out[c] = static_cast<T>(mean_of_four<Unsigned>(s));
        }
    }
}

// An odd ratio is turned down because its centres fall on a sample and not between two: 9 to 3 has
// its first centre at 3 x 0.5 - 0.5 = 1. A ratio of 2.5 gives whole = 3 and fails on the
// difference of 0.5.
bool whole_even(double ratio, std::uint32_t& whole) {
    whole = static_cast<std::uint32_t>(ratio + 0.5);
    const double d = ratio - whole;
    return (d < 0 ? -d : d) <= kEpsilon && whole % 2 == 0;
}

}  // namespace

template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::accepts(const KEL_Header& header) const {
    // The width limit is there because fill_columns() keeps column numbers in 32 bits.
    return kel_raw_integer_sample_of<T>(header) && header.width <= 0xFFFFFFFFu;
}

// A size that is not below the source's on both axes would read the right-hand and lower
// neighbours past the image.
template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::refuses_size(const KEL_Header& header, std::uint64_t width,
                                                 std::uint64_t height) const {
    // Together these tests mean that an accepted source is at least 2 x 2, which the width - 2 in
    // fill_columns() depends on.
    return width == 0 || height == 0 || width >= header.width || height >= header.height;
}

template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long width,
                                             unsigned long height) {
    const KEL_ScaleSite site{initiate_name, __FILE__, __LINE__};
    if (!kel_scale_version(manager(), site) || !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!accepts(*header)) {
        kel_scale_refuse(manager(), KEL_ERROR_NOT_SUPPORTED, site);
        return false;
    }
    if (refuses_size(*header, width, height)) {
        kel_scale_refuse(manager(), KEL_ERROR_INVALID_PARAM, site);
        return false;
    }
    output_header().width = width;
    output_header().height = height;
    dst_width = width;
    dst_height = height;
    channels = header->channels;
    row_samples = header->width * channels;
    y_ratio = static_cast<double>(header->height) / static_cast<double>(height);
    // The centre of output row 0 in source rows. For 10 rows to 4 the ratio is 2.5 and the
    // positions are 0.75, 3.25, 5.75 and 8.25, so the last pair is rows 8 and 9.
    y_position = y_ratio * 0.5 - 0.5;
    column_offsets = kel_scale_table<std::uint64_t>(manager(), dst_width, site);
    column_fractions = kel_scale_table<Fraction>(manager(), dst_width, site);
    if (column_offsets == nullptr || column_fractions == nullptr) {
        return false;
    }
    fill_columns(header->width);
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    // Has to come after the ratios, is_unsigned, row_samples and the filled column tables, since
    // it reads them all.
    if (!plan_columns(site)) {
        return false;
    }
    ring = KEL_RingBufferOutlineCopy::create(manager(), src, header, KEL_KernelAttr(1, 2, 0, 0));
    if (ring == nullptr) {
        return false;
    }
    std::uint64_t src_row_bytes = 0;
    if (!kel_scale_row_bytes(manager(), width, header->bits, header->channels, site,
                             dst_row_bytes) ||
        !header->row_bytes(src_row_bytes)) {
        return false;
    }
    // Both sizes are set before either result is looked at, so a failure of the first does not
    // leave out the second.
    const bool src_set = src->block_bytes(src_row_bytes);
    const bool dst_set = dst->block_bytes(dst_row_bytes);
    return src_set && dst_set;
}

template <class T, class R>
void KEL_ScaleShrinkLIEngine<T, R>::fill_columns(std::uint64_t src_width) {
    const double rx = static_cast<double>(src_width) / static_cast<double>(dst_width);
    // Fixed-point arithmetic cuts the ratio to 24 fractional bits, so one less than 2^-24 above an
    // even number counts as even. The columns below advance by the uncut rx.
    x_ratio = std::is_same_v<R, double>
                  ? rx
                  : static_cast<double>(static_cast<long>(rx * Fixed::one)) / Fixed::one;
    // The centres stay below the last column; an accumulated one that creeps onto it is kept
    // on the last pair with its full weight to the right.
    const auto last_pair = static_cast<std::uint32_t>(src_width - 2);
    double x = rx * 0.5 - 0.5;
    // For 10 columns to 4 in three channels, x runs 0.75, 3.25, 5.75, 8.25, which gives columns 0,
    // 3, 5, 8 and offsets 0, 9, 15, 24.
    for (std::uint64_t i = 0; i < dst_width; ++i, x += rx) {
        const auto n = static_cast<std::uint32_t>(x);
        const bool inside = n <= last_pair;
        column_offsets[i] = std::uint64_t{inside ? n : last_pair} * channels;
        if constexpr (std::is_same_v<R, double>) {
            column_fractions[i] = inside ? x - n : 1.0;
        } else {
            // The raw position less its whole part: x = 3.25 leaves 0.25 x 2^24 = 4194304.
            column_fractions[i] =
                inside ? Fixed(x).raw() - (static_cast<long>(n) << 24) : Fixed::one;
        }
    }
}

// Prepares the block plan that reduce_rows() hands to the vector code for unsigned bytes in fixed
// point. Other types and even ratios do not use one, and going without is a success; only a failed
// allocation returns false.
template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::plan_columns(const KEL_ScaleSite& site) {
    if constexpr (std::is_same_v<T, unsigned char> && std::is_same_v<R, Fixed>) {
        const std::uint64_t words = kel_scale_bilinear_plan_words(dst_width, channels, row_samples);
        // A plan beyond the tables' cap is left out, not refused: the rows still reduce.
        if (!is_unsigned || even_ratios() || words == 0 || words > kel_scale_max_table) {
            return true;
        }
        column_plan = kel_scale_table<std::uint32_t>(manager(), words, site);
        if (column_plan == nullptr) {
            return false;
        }
        planned_blocks = kel_scale_bilinear_plan(column_offsets, column_fractions, dst_width,
                                                 channels, row_samples, column_plan);
    }
    return true;
}

// Brings source row floor(y_position) to the top of the window; advance_count is the number of the
// row now there.
template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::advance_window() {
    // The first fill brings row 0 to the top of the window; it is no advance.
    if (row_count == 1 && !ring->fill()) {
        return false;
    }
    const auto target = static_cast<std::uint32_t>(y_position);
    // Rows that no output needs are skipped and the last step is a fill. Going from position 0.75
    // to 3.25, advance_count moves from 0 to 2 by skip() and from 2 to 3 by fill().
    for (; advance_count + 1 < target; ++advance_count) {
        if (!ring->skip()) {
            return false;
        }
    }
    for (; advance_count < target; ++advance_count) {
        if (!ring->fill()) {
            return false;
        }
    }
    return true;
}

// Both axes must qualify, since block_means() applies equal weights in both directions: 10 x 10 ->
// 5 x 5 does, 10 x 9 -> 5 x 3 does not.
template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::even_ratios() const {
    std::uint32_t fx = 0;
    std::uint32_t fy = 0;
    return whole_even(y_ratio, fy) && whole_even(x_ratio, fx);
}

template <class T, class R>
template <bool Unsigned>
void KEL_ScaleShrinkLIEngine<T, R>::reduce_rows(const T* a, const T* b, T* out) const {
    // ch is an integral_constant, so ch() can serve as a template argument; 0 stands for a count
    // known at run time, and channels is passed along for it.
    kel_scale_by_channels(channels, [&](auto ch) {
        if (even_ratios()) {
            const auto fx = static_cast<std::uint32_t>(x_ratio + 0.5);
            block_means<ch(), Unsigned>(a, b, dst_width, channels, fx, row_samples, out);
            return;
        }
        Fraction fy;
        if constexpr (std::is_same_v<R, double>) {
            fy = y_position - static_cast<std::uint32_t>(y_position);
        } else {
            fy = Fixed(y_position).raw() -
                 (static_cast<long>(static_cast<std::uint32_t>(y_position)) << 24);
        }
        // Three stages share the row, each starting at the pixel where the one before stopped: the
        // planned blocks, the unplanned vector code, then bilinear() for the rest. The tables move
        // by pixels and out by samples, while a and b stay put because the offsets count from the
        // start of the row.
        std::uint64_t done = 0;
        if constexpr ((ch() == 1 || ch() == 3) && Unsigned && std::is_same_v<T, unsigned char> &&
                      std::is_same_v<R, Fixed>) {
            done = kel_scale_bilinear_planned(a, b, column_plan, planned_blocks, ch(), fy, out);
            done += kel_scale_bilinear_bytes_vector(a, b, row_samples, column_offsets + done,
                                                    column_fractions + done, dst_width - done, ch(),
                                                    fy, out + done * ch());
        }
        bilinear<ch(), Unsigned, Blend<R>>(a, b, column_offsets + done, column_fractions + done,
                                           dst_width - done, channels, fy, out + done * ch());
    });
}

template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::execute() {
    // Counted before anything else, so the first row is number 1 and a call after the last row
    // returns false without touching the window.
    if (++row_count > dst_height) {
        return false;
    }
    if (!advance_window()) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    const T* a = reinterpret_cast<const T*>(ring->rows()[0] + ring->left());
    const T* b = reinterpret_cast<const T*>(ring->rows()[1] + ring->left());
    T* row = reinterpret_cast<T*>(out);
    is_unsigned ? reduce_rows<true>(a, b, row) : reduce_rows<false>(a, b, row);
    // Moved on after the row is written, ready for the next call; advance_window() then catches up
    // with it.
    y_position += y_ratio;
    return dst()->release(dst_row_bytes);
}

template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    // The first fill happens once, here or in advance_window(), whichever call comes first.
    if (row_count == 1 && !ring->fill()) {
        return false;
    }
    // Unlike execute(), this moves the position first and then stops one row short of it, leaving
    // the last step to the fill in advance_window(). Skipping row 0 of 10 to 4 gives position 3.25
    // and advance_count 2; the next execute() fills once to reach row 3.
    y_position += y_ratio;
    for (; advance_count + 1 < static_cast<std::uint32_t>(y_position); ++advance_count) {
        if (!ring->skip()) {
            return false;
        }
    }
    return true;
}

template <class T, class R>
bool KEL_ScaleShrinkLIEngine<T, R>::terminate() {
    // Each pointer is cleared once freed, so a second call does not free it again. planned_blocks
    // goes back to 0 with the plan it counts.
    manager().deallocate(column_offsets);
    column_offsets = nullptr;
    manager().deallocate(column_fractions);
    column_fractions = nullptr;
    manager().deallocate(column_plan);
    column_plan = nullptr;
    planned_blocks = 0;
    kel_destroy(ring);
    ring = nullptr;
    return KEL_ProcessEngine::terminate();
}

// The member bodies are in this source file, so other files can link only against the instances
// named here: four sample types in two arithmetics. A new type needs its own lines.
template class KEL_ScaleShrinkLIEngine<unsigned char, Fixed>;
template class KEL_ScaleShrinkLIEngine<char, Fixed>;
template class KEL_ScaleShrinkLIEngine<unsigned short, Fixed>;
template class KEL_ScaleShrinkLIEngine<short, Fixed>;
template class KEL_ScaleShrinkLIEngine<unsigned char, double>;
template class KEL_ScaleShrinkLIEngine<char, double>;
template class KEL_ScaleShrinkLIEngine<unsigned short, double>;
template class KEL_ScaleShrinkLIEngine<short, double>;

}  // namespace kel
