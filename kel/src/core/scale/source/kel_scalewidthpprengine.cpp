/*
 * Reduces rows of interleaved samples by averaging the input under each output sample, with partly
 * covered samples at both ends weighted by their share. initiate() builds the boundary indexes and
 * end weights once and, for fixed point, tests whether the 24-bit reciprocal is precise enough.
 * execute() then runs reduce() on a row with one of three arithmetics: fixed point, a fixed-point
 * sum normalised in double, or double throughout. The tables stay with the engine until
 * terminate().
 */
#include "kel/src/core/scale/public/kel_scalewidthpprengine.h"

#include <limits>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalerow.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthPPREngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// The samples from p up to end (excluded) at steps of STEP (0: the run-time step), added in
// order: exact integers, four at a time for single samples, or doubles added left to right
// onto sum. end - p is a multiple of the step.
template <unsigned STEP, class T>
long whole_samples(const T* p, const T* end, std::uint64_t step) {
    long a = 0;
    if constexpr (STEP == 1) {
        // Four independent sums let the additions overlap; for integers the grouping cannot change
        // the total. The double version below keeps one sum, because there the order affects the
        // result.
        long b = 0, c = 0, d = 0;
        // The difference is signed, so a start already past end, as when first and last are the
        // same sample, skips this loop and the next.
        for (; end - p > 3; p += 4) {
            a += p[0];
            b += p[1];
            c += p[2];
            d += p[3];
        }
        a += b + c + d;
    }
    const std::uint64_t s = STEP != 0 ? STEP : step;
    // Picks up the zero to three samples left by the loop above, or does all the work for other
    // steps.
    for (; p < end; p += s) {
        a += *p;
    }
    return a;
}
template <class T>
double whole_samples(const T* p, const T* end, std::uint64_t step, double sum) {
    for (; p < end; p += step) {
        sum += static_cast<double>(*p);
    }
    return sum;
}

// What one output sample comes to in each arithmetic: the covered-share-weighted sum of the
// samples from first to last, at steps of step, normalised by 1 / r.
template <bool Fallback>
struct FixedCoverage {
    long reciprocal;  // raw 1 / r
    double inverse;   // 1 / r, for the double normalisation

    template <bool Unsigned, unsigned STEP, class T>
    long sample(const T* first, const T* last, std::uint64_t step, long w_first,
                long w_last) const {
        // Only the samples strictly between first and last count in full. For 5 -> 3 and samples
        // 10, 20, 30, 40, 50, the middle output is (20 / 3 + 30 + 40 / 3) * 0.6 = 30.
        const long whole = whole_samples<STEP>(first + step, last, step);
        const long ends = w_first * *first + w_last * *last;
        if constexpr (!Fallback) {
            // The end products already carry 24 fraction bits, so the whole samples are scaled by
            // one before they are added.
            const long sum = whole * Fixed::one + ends;
            return KEL_ScaleRounding::round<Unsigned>(
                (Fixed::from_raw(sum) * Fixed::from_raw(reciprocal)).raw());
        } else {
            // Past the 24-bit reciprocal's precision, and perhaps past 64 bits.
            const kel_int128 sum = static_cast<kel_int128>(whole) * Fixed::one + ends;
            // Dividing by one takes the raw sum back to sample units; inverse then turns it into
            // the average.
            const double e =
                static_cast<double>(sum) * (1.0 / static_cast<double>(Fixed::one)) * inverse;
            return KEL_ScaleRounding::round<Unsigned>(e);
        }
    }
};

// The same average without raw values: weights, sum and normalisation are all doubles.
struct DoubleCoverage {
    double inverse;

    template <bool Unsigned, unsigned STEP, class T>
    long sample(const T* first, const T* last, std::uint64_t step, double w_first,
                double w_last) const {
        const double a = whole_samples(first + step, last, step, w_first * *first);
        return KEL_ScaleRounding::round<Unsigned>((w_last * *last + a) * inverse);
    }
};

// Every output sample from the input samples under it; CH 0 means the run-time count.
template <unsigned CH, bool Unsigned, class T, class Pair, class Coverage>
void reduce(const T* in, const std::uint64_t* indexes, const Pair* weights, std::uint64_t count,
            std::uint64_t channels, const Coverage& coverage, T* out) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        const T* first = in + indexes[i];
        // Neighbouring outputs share their boundary sample: it is the last of i and the first of i
        // + 1, each with its own weight. That is why indexes has one entry more than weights.
        const T* last = in + indexes[i + 1];
        for (std::uint64_t c = 0; c < ch; ++c) {
            // The samples of one channel lie ch apart, so the channel count doubles as the step;
            // the indexes are already multiplied by it.
            out[c] = static_cast<T>(coverage.template sample<Unsigned, CH>(
                first + c, last + c, ch, weights[i].first, weights[i].last));
        }
    }
}

}  // namespace

template <class T, class R>
bool KEL_ScaleWidthPPREngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long width) {
    if (!kel_scale_version(this->manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthPPEngine<T, R>::initiate(header, src, dst, width)) {
        return false;
    }
    const KEL_ScaleSite site{initiate_name, __FILE__, __LINE__};
    indexes = kel_scale_table<std::uint64_t>(this->manager(), this->dst_width + 1, site);
    if (indexes == nullptr) {
        return false;
    }
    weights = kel_scale_table<WeightPair>(this->manager(), this->dst_width, site);
    if (weights == nullptr) {
        return false;
    }
    fill_tables();
    // Both the tables and the reciprocal must be in place before fixed_precision_holds(), which
    // reads all three.
    reciprocal = KEL_ScaleRounding::weight<R>(1.0 / this->ratio);
    if constexpr (!std::is_same_v<R, double>) {
        precision_fallback = !fixed_precision_holds();
    }
    return true;
}

// Walks the output boundaries x = 0, r, 2r and so on. For 5 -> 3, output 0 starts at 0 with first
// weight 1 and ends at 1.667 in sample 1 with last weight 0.667; output 1 starts in that same
// sample with the remaining 0.333.
template <class T, class R>
void KEL_ScaleWidthPPREngine<T, R>::fill_tables() {
    const double r = this->ratio;
    const std::uint64_t ch = this->channels;
    const auto last = static_cast<std::uint32_t>(this->src_width - 1);
    // The input sample under a position, never past the last one.
    const auto sample_at = [last](double x) {
        // The final boundary equals the source width, up to accumulated error, and would otherwise
        // name a sample beyond the row.
        const auto t = static_cast<std::uint32_t>(x);
        return t < last ? t : last;
    };
    double x = 0;
    std::uint32_t t = 0;
    for (std::uint64_t i = 0; i < this->dst_width; ++i) {
        indexes[i] = std::uint64_t{t} * ch;
        weights[i].first = KEL_ScaleRounding::weight<R>((t + 1.0) - x);
        x += r;
        t = sample_at(x);
        // A boundary that falls exactly on a sample's start gives weight 0 here, and that sample
        // then counts in full as the next output's first.
        weights[i].last = KEL_ScaleRounding::weight<R>(x - t);
    }
    // The last output sample always ends with the whole last input sample.
    indexes[this->dst_width] = std::uint64_t{last} * ch;
    weights[this->dst_width - 1].last = KEL_ScaleRounding::one<R>();
}

// Decides whether normalising with the raw reciprocal can be trusted to give back a constant row.
// Its error grows with the sample value, so the extremes of T are the cases to try.
template <class T, class R>
bool KEL_ScaleWidthPPREngine<T, R>::fixed_precision_holds() const {
    const std::uint64_t ch = this->channels;
    long most = std::numeric_limits<long>::min();
    for (std::uint64_t i = 0; i < this->dst_width; ++i) {
        const auto span = static_cast<long>((indexes[i + 1] - indexes[i]) / ch);
        // span counts the first sample but not the last, so one whole sample is taken off and both
        // end weights are added. The middle output of 5 -> 3 has span 2: 2 - 1 + 0.333 + 0.333 =
        // 1.667.
        const long coverage = span * Fixed::one + weights[i].first + weights[i].last - Fixed::one;
        most = coverage > most ? coverage : most;
    }
    // A row of v everywhere, averaged over the most covered output sample, must round to v.
    const auto maps_onto_itself = [&](long v) {
        const kel_int128 sum = static_cast<kel_int128>(most) * v;
        // The sum is formed in 128 bits so that one too large for the 64-bit fixed-point path is
        // noticed and sent to the fallback.
        if (sum > std::numeric_limits<long>::max() || sum < std::numeric_limits<long>::min()) {
            return false;
        }
        const long p =
            (Fixed::from_raw(static_cast<long>(sum)) * Fixed::from_raw(reciprocal)).raw();
        // Anything outside half a unit of v would round to a neighbour, and one step above the
        // maximum of T does not fit in the output sample.
        return p > v * Fixed::one - Fixed::half && p < v * Fixed::one + Fixed::half;
    };
    if (!maps_onto_itself(std::numeric_limits<T>::max())) {
        return false;
    }
    // The smallest unsigned value is 0, which any reciprocal maps onto itself; for signed types
    // the minimum has the larger magnitude, so it needs its own try.
    return !std::is_signed_v<T> || maps_onto_itself(std::numeric_limits<T>::min());
}

template <class T, class R>
template <bool Unsigned>
bool KEL_ScaleWidthPPREngine<T, R>::execute_rounded() {
    // The row loop is written once and takes the arithmetic as a parameter, so the choice below is
    // made once per call and not per sample.
    const auto rows = [this](const auto& coverage) {
        return kel_scale_row(*this->src(), *this->dst(), this->dst_line_bytes,
                             [&](const unsigned char* in, unsigned char* out) {
                                 kel_scale_by_channels(this->channels, [&](auto ch) {
                                     reduce<ch(), Unsigned>(reinterpret_cast<const T*>(in), indexes,
                                                            weights, this->dst_width,
                                                            this->channels, coverage,
                                                            reinterpret_cast<T*>(out));
                                 });
                             });
    };
    const double inverse = 1.0 / this->ratio;
    if constexpr (std::is_same_v<R, double>) {
        return rows(DoubleCoverage{inverse});
    } else {
        return precision_fallback ? rows(FixedCoverage<true>{reciprocal, inverse})
                                  : rows(FixedCoverage<false>{reciprocal, inverse});
    }
}

template <class T, class R>
bool KEL_ScaleWidthPPREngine<T, R>::execute() {
    return this->is_unsigned ? execute_rounded<true>() : execute_rounded<false>();
}

template <class T, class R>
bool KEL_ScaleWidthPPREngine<T, R>::terminate() {
    // The tables go before the base class terminates, and the cleared pointers leave no freed
    // table within reach.
    this->manager().deallocate(indexes);
    indexes = nullptr;
    this->manager().deallocate(weights);
    weights = nullptr;
    return KEL_ScaleWidthPPEngine<T, R>::terminate();
}

template class KEL_ScaleWidthPPREngine<unsigned char, Fixed>;
template class KEL_ScaleWidthPPREngine<char, Fixed>;
template class KEL_ScaleWidthPPREngine<unsigned short, Fixed>;
template class KEL_ScaleWidthPPREngine<short, Fixed>;
template class KEL_ScaleWidthPPREngine<unsigned char, double>;
template class KEL_ScaleWidthPPREngine<char, double>;
template class KEL_ScaleWidthPPREngine<unsigned short, double>;
template class KEL_ScaleWidthPPREngine<short, double>;

}  // namespace kel
