/*
 * Scales an image vertically with a four-tap cubic kernel: an output row mixes four neighbouring
 * source rows, weighted by where its centre falls between the middle two. initiate() sets the
 * starting position, the clip limits and a ring of source rows, and must succeed before execute()
 * or skip(). Both move the ring through advance_window(), which compares advance_count with the
 * rounded position. execute() then has write_row() pick four window rows and blend them. Source
 * row r sits at position r + 2 throughout.
 */
#include "kel/src/core/scale/public/kel_scaleheightccengine.h"

#include <limits>
#include <type_traits>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scaleclones.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightCCEngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// The weights of rows R0, R2 and R3 at fraction t; R1 takes the remainder.
struct Weights {
    double w0;
    double w2;
    double w3;
};

// Cubic convolution weights with parameter a, for 0 <= t < 1. At t = 0 all three are 0, so the
// output is R1 itself. At t = 0.5 and a = -0.5 they are -0.0625, 0.5625 and -0.0625, which leaves
// 0.5625 for R1.
Weights cubic_weights(double t, double a) {
    const double d0 = t + 1;
    const double d2 = 1 - t;
    const double d3 = 2 - t;
    return {(d0 - 1) * (((d0 - 2) * a) * (d0 - 2)), ((((a + 2) * d2) * d2 - d2) - 1) * (d2 - 1),
            (d3 - 1) * (((d3 - 2) * a) * (d3 - 2))};
}

// A weight is below 2 in magnitude, so its raw value and every sample difference fit 32 bits;
// their products are formed in 64.
template <bool Unsigned, class T>
KEL_SCALE_ROW_CLONES void interpolate_fixed(const T* r0, const T* r1, const T* r2, const T* r3,
                                            T* out, std::uint64_t count, const Weights& w, long lo,
                                            long hi) {
    const int w0 = static_cast<int>(Fixed(w.w0).raw());
    const int w2 = static_cast<int>(Fixed(w.w2).raw());
    const int w3 = static_cast<int>(Fixed(w.w3).raw());
    for (std::uint64_t s = 0; s < count; ++s) {
        // Taking differences from R1 gives it the remaining weight implicitly, and equal rows come
        // back unchanged however the weights were rounded. Rows 10, 20, 40, 60 with t = 0.5 and a
        // = -0.5 give 20 + 0.625 + 11.25 - 2.5 = 29.375, stored as 29.
        const int c = r1[s];
        const long acc = (static_cast<long>(c) << 24) + static_cast<long>(w0) * (r0[s] - c) +
                         static_cast<long>(w2) * (r2[s] - c) + static_cast<long>(w3) * (r3[s] - c);
        long v;
        if constexpr (Unsigned) {
            v = acc < 0 ? 0 : (acc + 0x800000) >> 24;
        } else {
            v = acc > 0 ? (acc + 0x800000) >> 24 : acc < 0 ? -((0x800000 - acc) >> 24) : 0;
            v = v < lo ? lo : v;
        }
        out[s] = static_cast<T>(v > hi ? hi : v);
    }
}

// Rounding and clipping as the sample stores them, done on the double: the rounded value is
// clipped to [lo - 0.5, hi + 0.5], whose truncations are lo and hi, so the sample fits int and
// the loop vectorises (no vector conversion to 64 bits).
template <bool Unsigned, class T>
KEL_SCALE_ROW_CLONES void interpolate_double(const T* __restrict r0, const T* __restrict r1,
                                             const T* __restrict r2, const T* __restrict r3,
                                             T* __restrict out, std::uint64_t count,
                                             const Weights& w, long lo, long hi) {
    static_assert(sizeof(T) < sizeof(int), "samples and their limits fit int");
    const double w0 = w.w0;
    const double w2 = w.w2;
    const double w3 = w.w3;
    const double low = static_cast<double>(lo) - 0.5;
    const double high = static_cast<double>(hi) + 0.5;
    for (std::uint64_t s = 0; s < count; ++s) {
        const double c = r1[s];
        const double v = c + ((((r0[s] - c) * w0) + ((r2[s] - c) * w2)) + ((r3[s] - c) * w3));
        double r;
        if constexpr (Unsigned) {
            // The floor at 0 already holds the lower end, so only the upper limit follows: for
            // bytes, 300 becomes 300.5, is cut to 255.5 and truncates to 255.
            r = (v < 0 ? 0.0 : v) + 0.5;
        } else {
            r = v >= 0 ? v + 0.5 : v - 0.5;
            r = r < low ? low : r;
        }
        out[s] = static_cast<T>(static_cast<int>(r > high ? high : r));
    }
}

}  // namespace

template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::accepts(const KEL_Header& header) const {
    return kel_raw_integer_sample_of<T>(header);
}

template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long height, double a,
                                             unsigned short) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleHeightEngine::initiate(header, src, dst, height)) {
        return false;
    }
    if (!accepts(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    samples_per_row = row_bytes / sizeof(T);
    // The centre of output row 0 lies at ratio / 2 - 0.5 in source rows; the added 2 keeps the
    // value positive for the unsigned casts. Halving the height gives 2.5, midway between source
    // rows 0 and 1.
    position = ratio * 0.5 + 1.5;
    kernel_param = a;
    // Four taps need five rows because they start at window row 0 or 1, depending on the fraction.
    ring = KEL_RingBufferOutlineCopy::create(manager(), src, header, KEL_KernelAttr(1, 5, 0, 2));
    if (ring == nullptr) {
        return false;
    }
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    clip_max = std::numeric_limits<T>::max();
    clip_min = std::numeric_limits<T>::min();
    return true;
}

// Moves the ring until advance_count + 1 reaches the rounded position. Steps before the last only
// skip, as no output row uses their windows; without fill the last step stays pending. From count
// 2 at position 6.0 it skips twice and fills once, ending at 5. When enlarging, the rounded
// position may stay the same and the window is reused.
template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::advance_window(bool fill) {
    const auto target = static_cast<std::uint32_t>(position + 0.5);
    for (; advance_count + 2 < target; ++advance_count) {
        if (!ring->skip()) {
            return false;
        }
    }
    if (fill && advance_count + 1 < target) {
        ++advance_count;
        return ring->fill();
    }
    return true;
}

template <class T, class A>
void KEL_ScaleHeightCCEngine<T, A>::interpolate(const T* const rows[4], T* out, double t) const {
    const Weights w = cubic_weights(t, kernel_param);
    const long lo = clip_min;
    const long hi = clip_max;
    constexpr bool fixed = std::is_same_v<A, Fixed>;
    auto run = [&](auto unsigned_tag) {
        constexpr bool U = decltype(unsigned_tag)::value;
        if constexpr (fixed) {
            interpolate_fixed<U>(rows[0], rows[1], rows[2], rows[3], out, samples_per_row, w, lo,
                                 hi);
        } else {
            interpolate_double<U>(rows[0], rows[1], rows[2], rows[3], out, samples_per_row, w, lo,
                                  hi);
        }
    };
    is_unsigned ? run(std::true_type{}) : run(std::false_type{});
}

template <class T, class A>
void KEL_ScaleHeightCCEngine<T, A>::write_row(unsigned char* out) const {
    const auto p = static_cast<std::uint32_t>(position);
    // At position 2.5, p is 2 and t is 0.5. The window centre is then source row 1, so the taps
    // are rows -1 to 2 and R1 is row 0.
    const double t = position - p;
    // The window is centred on the row at or below the position: the four taps start one
    // window row further when the fraction is below a half.
    const std::uint64_t first = static_cast<std::uint32_t>(position + 0.5) == p ? 1 : 0;
    const std::uint64_t left = ring->left();
    const T* rows[4];
    for (std::uint64_t i = 0; i < 4; ++i) {
        rows[i] = reinterpret_cast<const T*>(ring->rows()[first + i] + left);
    }
    interpolate(rows, reinterpret_cast<T*>(out), t);
}

template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::execute() {
    return next_row([this] { return advance_window(true); },
                    [this](unsigned char* out) { write_row(out); });
}

// Passes over one output row without blending. The position advances as for a written row, so
// later rows keep their sampling places; past dst_height it returns false and leaves the ring
// alone.
template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    const bool skipped = advance_window(false);
    position += ratio;
    return skipped;
}

template <class T, class A>
bool KEL_ScaleHeightCCEngine<T, A>::terminate() {
    kel_destroy(ring);
    ring = nullptr;
    return KEL_ScaleHeightEngine::terminate();
}

// The member bodies are in this source file, so other files can link only to the pairings
// instantiated here.
template class KEL_ScaleHeightCCEngine<unsigned char, Fixed>;
template class KEL_ScaleHeightCCEngine<char, Fixed>;
template class KEL_ScaleHeightCCEngine<unsigned short, Fixed>;
template class KEL_ScaleHeightCCEngine<short, Fixed>;
template class KEL_ScaleHeightCCEngine<unsigned char, double>;
template class KEL_ScaleHeightCCEngine<char, double>;
template class KEL_ScaleHeightCCEngine<unsigned short, double>;
template class KEL_ScaleHeightCCEngine<short, double>;

}  // namespace kel
