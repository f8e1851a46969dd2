/*
 * Tracks which source rows a height pass has taken while a window holds one of them at a time. A
 * derived engine calls begin_row() for its output pointer and band, fill_next() for further rows
 * of the band, and current_row() to read the row held. position is the fractional source row where
 * the next output row starts, and advance_count is the number of source rows skipped or filled so
 * far. Rows are taken strictly in order.
 */
#include "kel/src/core/scale/public/kel_scaleheightppengine.h"

#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/utility/public/kel_kernelattr.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {

template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long height) {
    if (!KEL_ScaleHeightEngine::initiate(header, src, dst, height)) {
        return false;
    }
    if (!header->palette().is_empty() || header->encode_type() != KEL_EncodeType::raw() ||
        !kel_integer_sample_of<T>(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ScaleHeightPPEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    samples_per_row = row_bytes / sizeof(T);
    window = KEL_RingBufferOutlineCopy::create(manager(), src, header, KEL_KernelAttr(1, 1, 0, 0));
    is_unsigned = header->data_type() == KEL_DataType::u_integer_id;
    return window != nullptr;
}

// Discards rows until advance_count equals top, so that row top is the next to come; does nothing
// if that row has already been taken.
template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::skip_before(std::uint32_t top) {
    for (; advance_count + 1 <= top; ++advance_count) {
        if (!window->skip()) {
            return false;
        }
    }
    return true;
}

template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::fill_next() {
    ++advance_count;
    return window->fill();
}

template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::advance_to(std::uint32_t top) {
    if (!skip_before(top)) {
        return false;
    }
    // A count above top means row top is already in the window, because the previous band ended
    // inside it. With ratio 2.5 the first band takes rows 0 to 2; the second starts at 2.5 and
    // reuses row 2.
    return advance_count > top || fill_next();
}

template <class T, class R>
unsigned char* KEL_ScaleHeightPPEngine<T, R>::begin_row(Band& band) {
    // Ends the pass after dst_height rows. position is left unchanged here, so the caller must add
    // ratio once its row is done.
    if (++row_count > dst_height) {
        return nullptr;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return nullptr;
    }
    band.top = static_cast<std::uint32_t>(position);
    band.edge = position + ratio;
    band.bottom = static_cast<std::uint32_t>(band.edge);
    return advance_to(band.top) ? out : nullptr;
}

template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::skip_row() {
    if (++row_count > dst_height) {
        return false;
    }
    // Stops short of the row at position itself, since the next output row may need it too.
    const bool skipped = skip_before(static_cast<std::uint32_t>(position));
    position += ratio;
    return skipped;
}

template <class T, class R>
const T* KEL_ScaleHeightPPEngine<T, R>::current_row() const {
    return reinterpret_cast<const T*>(window->rows()[0] + window->left());
}

template <class T, class R>
bool KEL_ScaleHeightPPEngine<T, R>::terminate() {
    kel_destroy(window);
    window = nullptr;
    return KEL_ScaleHeightEngine::terminate();
}

template class KEL_ScaleHeightPPEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEngine<char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEngine<short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEngine<unsigned char, double>;
template class KEL_ScaleHeightPPEngine<char, double>;
template class KEL_ScaleHeightPPEngine<unsigned short, double>;
template class KEL_ScaleHeightPPEngine<short, double>;

}  // namespace kel
