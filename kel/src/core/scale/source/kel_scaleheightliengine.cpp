/*
 * Changes the height by blending, for each output row, the two source rows nearest to its centre.
 * position holds that centre, and advance_count tells how far the three-row ring window has moved
 * down the source. For each row advance_window() first brings the window to the position, then
 * write_row() picks two of its rows and blends them by the fraction. skip() moves the position on
 * and lets the window follow without producing a row.
 */
#include "kel/src/core/scale/public/kel_scaleheightliengine.h"

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scaleclones.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightLIEngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// Local bounds and unaliased rows, so that the loop vectorises over 8-bit stores.
template <bool Unsigned, class T, class W>
KEL_SCALE_ROW_CLONES void blend_rows(const T* __restrict lo, const T* __restrict hi,
                                     T* __restrict out, std::uint64_t count, W rest, W w) {
    for (std::uint64_t s = 0; s < count; ++s) {
        out[s] = static_cast<T>(KEL_ScaleRounding::blend<Unsigned>(lo[s], rest, hi[s], w));
    }
}

}  // namespace

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::accepts(const KEL_Header& header) const {
    return kel_raw_integer_sample_of<T>(header);
}

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long height) {
    // The base initiate() supplies ratio and row_bytes, which are used further down.
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleHeightEngine::initiate(header, src, dst, height)) {
        return false;
    }
    if (!accepts(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    samples_per_row = row_bytes / sizeof(T);
    // Over the source padded by one repeated row above: the centre of output row 0.
    position = ratio * 0.5 + 0.5;
    // From here on source rows are drawn through the ring; write_row() uses rows 0 to 2 of its
    // window.
    ring = KEL_RingBufferOutlineCopy::create(manager(), src, header, KEL_KernelAttr(1, 3, 0, 1));
    if (ring == nullptr) {
        return false;
    }
    // Kept so that the rounding variant is chosen once per row and not inside the sample loop.
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    return true;
}

template <class T, class R>
template <bool Unsigned>
void KEL_ScaleHeightLIEngine<T, R>::interpolate(const T* lo, const T* hi, T* out, double t) const {
    // The weight of lo is taken as one minus w, so the two weights add up to one even when w was
    // rounded to fixed point.
    const auto w = KEL_ScaleRounding::weight<R>(t);
    blend_rows<Unsigned>(lo, hi, out, samples_per_row, KEL_ScaleRounding::one<R>() - w, w);
}

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::advance_window() {
    // The position rounded to the nearest row. With a ratio of 4 the first position is 2.5 and the
    // target 3: two rows are skipped and the third is filled. When enlarging, the target often
    // stays the same, both loops do nothing and the window serves again.
    const auto target = static_cast<std::uint32_t>(position + 0.5);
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

template <class T, class R>
void KEL_ScaleHeightLIEngine<T, R>::write_row(unsigned char* out) const {
    const auto p = static_cast<std::uint32_t>(position);
    // The share of the lower row. With a ratio of 0.5 the second position is 1.25: p is 1 and t is
    // 0.25, so the first source row counts for three quarters and the second for one.
    const double t = position - p;
    // The window is centred on the row before the target row: rows p - 1 and p start one
    // window row further when the fraction is below a half.
    const std::uint64_t first = t < 0.5 ? 1 : 0;
    // first + 1 is at most 2, so both rows lie inside the window.
    const T* lo = reinterpret_cast<const T*>(ring->rows()[first] + ring->left());
    const T* hi = reinterpret_cast<const T*>(ring->rows()[first + 1] + ring->left());
    T* row = reinterpret_cast<T*>(out);
    is_unsigned ? interpolate<true>(lo, hi, row, t) : interpolate<false>(lo, hi, row, t);
}

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::execute() {
    // write_row() relies on the window that advance_window() has set up for the same position;
    // neither of them changes position or row_count.
    return next_row([this] { return advance_window(); },
                    [this](unsigned char* out) { write_row(out); });
}

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    // The position moves to the next output row first, and the window then stops one step short of
    // that row's target. The last step is left to advance_window(), which makes it with fill().
    position += ratio;
    for (; advance_count + 1 < static_cast<std::uint32_t>(position + 0.5); ++advance_count) {
        if (!ring->skip()) {
            return false;
        }
    }
    return true;
}

template <class T, class R>
bool KEL_ScaleHeightLIEngine<T, R>::terminate() {
    // The ring was created over the source buffer, so it is destroyed before the base class ends
    // the pass.
    kel_destroy(ring);
    ring = nullptr;
    return KEL_ScaleHeightEngine::terminate();
}

// Four sample types, each with the two kinds of arithmetic between which the fixed flag chooses.
template class KEL_ScaleHeightLIEngine<unsigned char, Fixed>;
template class KEL_ScaleHeightLIEngine<char, Fixed>;
template class KEL_ScaleHeightLIEngine<unsigned short, Fixed>;
template class KEL_ScaleHeightLIEngine<short, Fixed>;
template class KEL_ScaleHeightLIEngine<unsigned char, double>;
template class KEL_ScaleHeightLIEngine<char, double>;
template class KEL_ScaleHeightLIEngine<unsigned short, double>;
template class KEL_ScaleHeightLIEngine<short, double>;

}  // namespace kel
