/*
 * Shrinks an image in height by averaging: an output row is the mean of the source rows its band
 * covers, with partly covered rows weighted by their share. execute() adds weighted rows into
 * accumulators, one sum per sample, and normalise() multiplies by the inverse ratio and rounds.
 * Weights are fixed point with 24 fraction bits or double, as R selects. The first row of a band
 * overwrites the sums, so nothing carries over from one output row to the next.
 */
#include "kel/src/core/scale/public/kel_scaleheightpprengine.h"

#include <cmath>
#include <limits>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightPPREngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// Takes and returns raw values scaled by 2^24, so the product keeps the scale of its operands.
long fixed_product(long a, long b) { return (Fixed::from_raw(a) * Fixed::from_raw(b)).raw(); }

}  // namespace

template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::sums_fit() const {
    // A band covers at most ratio + 1 rows of whole weight 2^24 each.
    const double largest = (this->ratio + 2) * static_cast<double>(Fixed::one) *
                           (static_cast<double>(std::numeric_limits<T>::max()) + 1);
    // The limit is 2^62. For unsigned 16-bit samples the product is (ratio + 2) * 2^40, so ratio
    // must stay below 4194302. The 1 added to the maximum also covers the magnitude of the lowest
    // signed value.
    return largest < 4611686018427387904.0;
}

template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                              KEL_DstBuffer* dst, unsigned long height) {
    if (!kel_scale_version(this->manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleHeightPPEngine<T, R>::initiate(header, src, dst, height)) {
        return false;
    }
    if (!sums_fit()) {
        this->manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    accumulators = kel_scale_table<Sum>(this->manager(), this->samples_per_row,
                                        {initiate_name, __FILE__, __LINE__});
    return accumulators != nullptr;
}

template <class T, class R>
void KEL_ScaleHeightPPREngine<T, R>::accumulate(Sum weight, bool first) {
    const T* __restrict row = this->current_row();
    Sum* __restrict sums = accumulators;
    const std::uint64_t n = this->samples_per_row;
    if (first) {
        for (std::uint64_t s = 0; s < n; ++s) {
            sums[s] = weight * static_cast<Sum>(row[s]);
        }
    } else {
        for (std::uint64_t s = 0; s < n; ++s) {
            sums[s] += weight * static_cast<Sum>(row[s]);
        }
    }
}

// Tests the extreme sample values, where the error of the rounded reciprocal is largest. At ratio
// 1000 the reciprocal is 16777 instead of 16777.216, so 255 is off by 55080 raw units and passes,
// while 65535 is off by 14155560, more than the half of 8388608, and fails.
template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::fixed_precision_holds(long weight_sum,
                                                           long reciprocal) const {
    // A band of v everywhere must come back as v.
    const auto maps_onto_itself = [&](long v) {
        const long p = fixed_product(v * weight_sum, reciprocal);
        const long d = p - v * Fixed::one;
        return d < Fixed::half && d > -Fixed::half;
    };
    if (!maps_onto_itself(std::numeric_limits<T>::max())) {
        return false;
    }
    return !std::is_signed_v<T> || maps_onto_itself(std::numeric_limits<T>::min());
}

template <class T, class R>
template <bool Unsigned>
void KEL_ScaleHeightPPREngine<T, R>::normalise(Sum weight_sum, T* out) const {
    const double inverse = 1.0 / this->ratio;
    const std::uint64_t n = this->samples_per_row;
    const Sum* __restrict sums = accumulators;
    T* __restrict row = out;
    if constexpr (!std::is_same_v<R, double>) {
        const long reciprocal = KEL_ScaleRounding::weight<R>(inverse);
        if (fixed_precision_holds(weight_sum, reciprocal)) {
            for (std::uint64_t s = 0; s < n; ++s) {
                row[s] = static_cast<T>(
                    KEL_ScaleRounding::round<Unsigned>(fixed_product(sums[s], reciprocal)));
            }
            return;
        }
    }
    // Reached by the double form, and by the fixed form when the reciprocal is too coarse for this
    // band; fixed sums then need their 2^24 scale removed.
    const double unit = std::is_same_v<R, double> ? 1.0 : 1.0 / static_cast<double>(Fixed::one);
    for (std::uint64_t s = 0; s < n; ++s) {
        row[s] = static_cast<T>(
            KEL_ScaleRounding::round<Unsigned>(static_cast<double>(sums[s]) * unit * inverse));
    }
}

template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::execute() {
    typename KEL_ScaleHeightPPEngine<T, R>::Band band;
    unsigned char* out = this->begin_row(band);
    if (out == nullptr) {
        return false;
    }
    const double position = this->position;
    const auto [top, edge, bottom] = band;
    const auto share = [](double w) { return KEL_ScaleRounding::weight<R>(w); };
    const Sum whole = KEL_ScaleRounding::one<R>();
    // A position on a whole row needs its own case, as ceil(position) - position would give that
    // row weight 0. At position 2.5, row 2 gets 0.5.
    const Sum top_weight =
        position == top ? whole
                        : share(static_cast<std::uint32_t>(std::ceil(position)) - position);
    accumulate(top_weight, true);
    Sum weight_sum = top_weight;
    for (std::uint32_t m = top + 1; m < bottom; ++m, weight_sum += whole) {
        if (!this->fill_next()) {
            return false;
        }
        accumulate(whole, false);
    }
    // The row cut by the lower edge counts by the part inside the band: edge 2.5 gives row 2 a
    // weight of 0.5. The test on advance_count prevents a read past the last source row when
    // accumulated rounding puts the final edge slightly beyond src_height.
    if (edge > bottom && this->advance_count < this->src_height) {
        if (!this->fill_next()) {
            return false;
        }
        const Sum bottom_weight = share(edge - bottom);
        accumulate(bottom_weight, false);
        weight_sum += bottom_weight;
    }
    T* row = reinterpret_cast<T*>(out);
    this->is_unsigned ? normalise<true>(weight_sum, row) : normalise<false>(weight_sum, row);
    // The next band starts where this one ended, so a row split by the edge stays in the window
    // and gives its remaining share there.
    this->position += this->ratio;
    return this->dst()->release(this->row_bytes);
}

template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::skip() {
    return this->skip_row();
}

template <class T, class R>
bool KEL_ScaleHeightPPREngine<T, R>::terminate() {
    this->manager().deallocate(accumulators);
    accumulators = nullptr;
    return KEL_ScaleHeightPPEngine<T, R>::terminate();
}

template class KEL_ScaleHeightPPREngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPREngine<char, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPREngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPREngine<short, KEL_FixedRealImpl<long, 24ul>>;
template class KEL_ScaleHeightPPREngine<unsigned char, double>;
template class KEL_ScaleHeightPPREngine<char, double>;
template class KEL_ScaleHeightPPREngine<unsigned short, double>;
template class KEL_ScaleHeightPPREngine<short, double>;

}  // namespace kel
