/*
 * Enlarges the height by area coverage: an output row covers a band of ratio source rows, which
 * lies within one source row or crosses into the next. execute() copies the upper row to the
 * output and, when the band crosses a boundary, fetches the next row and blends it in by the share
 * each one covers. position is the top edge of the band and moves on by ratio after each row.
 */
#include "kel/src/core/scale/public/kel_scaleheightppeengine.h"

#include <cmath>
#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scaleclones.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

template <class T, class R>
bool KEL_ScaleHeightPPEEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                              KEL_DstBuffer* dst, unsigned long height) {
    return kel_scale_version(this->manager(),
                             {"KEL_ScaleHeightPPEEngine::initiate()", __FILE__, __LINE__}) &&
           KEL_ScaleHeightPPEngine<T, R>::initiate(header, src, dst, height);
}

namespace {

// The upper row in out blended in place with lower; local bounds and unaliased rows, so that
// the loop vectorises over 8-bit stores.
template <bool Unsigned, class T, class W>
KEL_SCALE_ROW_CLONES void blend_into(const T* __restrict lower, T* __restrict out,
                                     std::uint64_t count, W rest, W w) {
    for (std::uint64_t s = 0; s < count; ++s) {
        out[s] = static_cast<T>(KEL_ScaleRounding::blend<Unsigned>(lower[s], rest, out[s], w));
    }
}

}  // namespace

template <class T, class R>
template <bool Unsigned>
void KEL_ScaleHeightPPEEngine<T, R>::blend(const T* lower, T* out, double upper_share) const {
    // w weights the upper row, already in out, and the remainder goes to lower; taking it from one
    // keeps the sum of the weights exact.
    const auto w = KEL_ScaleRounding::weight<R>(upper_share);
    blend_into<Unsigned>(lower, out, this->samples_per_row, KEL_ScaleRounding::one<R>() - w, w);
}

template <class T, class R>
bool KEL_ScaleHeightPPEEngine<T, R>::execute() {
    typename KEL_ScaleHeightPPEngine<T, R>::Band band;
    // begin_row() fills in the band and supplies the output row, so it comes before all other
    // steps. The base class depends on the template parameters, which is why its members are
    // reached through this.
    unsigned char* out = this->begin_row(band);
    if (out == nullptr) {
        return false;
    }
    const double position = this->position;
    const auto [top, edge, bottom] = band;
    T* row = reinterpret_cast<T*>(out);
    // The upper row has to be saved before fill_next(), after which current_row() is the lower
    // row.
    std::memcpy(row, this->current_row(), this->samples_per_row * sizeof(T));
    // The last row is never mixed: an accumulated edge a hair past a boundary reads no row
    // beyond the image.
    if (top < bottom && edge != bottom && this->row_count != this->dst_height) {
        if (!this->fill_next()) {
            return false;
        }
        // The source row boundary inside the band. At position 0.6 with a ratio of 0.6 the band
        // ends at 1.2 and the boundary is 1, so the upper row's share is 0.4 / 0.6, two thirds,
        // and the lower row gets one third.
        const double boundary = static_cast<std::uint32_t>(std::ceil(position));
        const double share = (boundary - position) / this->ratio;
        this->is_unsigned ? blend<true>(this->current_row(), row, share)
                          : blend<false>(this->current_row(), row, share);
    }
    // Moved on only now, as the share above is measured from the top edge of this band.
    this->position += this->ratio;
    return this->dst()->release(this->row_bytes);
}

template <class T, class R>
bool KEL_ScaleHeightPPEEngine<T, R>::skip() {
    return this->skip_row();
}

// The sample types and the two kinds of arithmetic match the choices that typed_pass() makes
// between fixed point and double.
template class KEL_ScaleHeightPPEEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEEngine<char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEEngine<short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPEEngine<unsigned char, double>;
template class KEL_ScaleHeightPPEEngine<char, double>;
template class KEL_ScaleHeightPPEEngine<unsigned short, double>;
template class KEL_ScaleHeightPPEEngine<short, double>;

}  // namespace kel
