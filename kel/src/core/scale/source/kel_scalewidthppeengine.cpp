/*
 * Widens rows of interleaved 8- or 16-bit samples by area coverage, where an output sample touches
 * at most two neighbouring input samples. initiate() lets the base classes check the header and
 * set widths and ratio, then fill_tables() works out one left index and one weight per output
 * sample. execute() only replays those tables through cover(), with the rounding picked by the
 * signedness of the data. The engine holds both tables until terminate() frees them.
 */
#include "kel/src/core/scale/public/kel_scalewidthppeengine.h"

#include <cmath>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalerounding.h"
#include "kel/src/core/scale/source/kel_scalerow.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthPPEEngine::initiate()";

using Fixed = KEL_FixedRealImpl<long, 24ul>;

// Every output sample from its left input sample and, where it straddles, the right one; CH 0
// means the run-time count.
template <unsigned CH, bool Unsigned, class T, class Weight>
void cover(const T* in, const std::uint64_t* indexes, const Weight* weights, std::uint64_t count,
           std::uint64_t channels, T* out) {
    // A non-zero CH makes this a compile-time constant, which gives the inner loops a fixed trip
    // count.
    const std::uint64_t ch = CH != 0 ? CH : channels;
    constexpr Weight one = KEL_ScaleRounding::one<Weight>();
    for (std::uint64_t i = 0; i < count; ++i, out += ch) {
        const T* left = in + indexes[i];
        const Weight w = weights[i];
        // More than a shortcut: the last output sample sits on the last input sample, where
        // reading left[c + ch] would run past the end of the row.
        if (w == one) {
            for (std::uint64_t c = 0; c < ch; ++c) {
                out[c] = left[c];
            }
            continue;
        }
        for (std::uint64_t c = 0; c < ch; ++c) {
            // The right weight is taken as one - w, so in fixed point the pair adds up to one
            // exactly, however w itself was rounded.
            out[c] = static_cast<T>(
                KEL_ScaleRounding::blend<Unsigned>(left[c], w, left[c + ch], one - w));
        }
    }
}

}  // namespace

template <class T, class R>
bool KEL_ScaleWidthPPEEngine<T, R>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst, unsigned long width) {
    // The base initiate() has to succeed before the tables are made, because they are sized by
    // dst_width and filled from src_width, channels and ratio.
    if (!kel_scale_version(this->manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthPPEngine<T, R>::initiate(header, src, dst, width)) {
        return false;
    }
    const KEL_ScaleSite site{initiate_name, __FILE__, __LINE__};
    indexes = kel_scale_table<std::uint64_t>(this->manager(), this->dst_width, site);
    if (indexes == nullptr) {
        return false;
    }
    // When this allocation fails the index table stays in its member, and terminate() is what
    // releases it.
    weights = kel_scale_table<Weight>(this->manager(), this->dst_width, site);
    if (weights == nullptr) {
        return false;
    }
    fill_tables();
    return true;
}

template <class T, class R>
void KEL_ScaleWidthPPEEngine<T, R>::fill_tables() {
    const double r = this->ratio;
    const std::uint64_t ch = this->channels;
    const auto last = static_cast<std::uint32_t>(this->src_width - 1);
    double x = 0;
    for (std::uint64_t i = 0; i + 1 < this->dst_width; ++i) {
        const double next = x + r;
        const auto n = static_cast<std::uint32_t>(x);
        indexes[i] = std::uint64_t{n} * ch;
        // Inside one input sample, or (past the last one, by accumulation) kept on it.
        if (n == static_cast<std::uint32_t>(next) || n >= last) {
            indexes[i] = std::uint64_t{n < last ? n : last} * ch;
            weights[i] = KEL_ScaleRounding::one<R>();
        } else {
            // The share of the interval that lies before the input boundary, over its length r, is
            // the left sample's weight.
            const double boundary = static_cast<std::uint32_t>(std::ceil(x));
            weights[i] = KEL_ScaleRounding::weight<R>((boundary - x) / r);
        }
        x = next;
    }
    // The last output sample is the last input sample.
    indexes[this->dst_width - 1] = std::uint64_t{last} * ch;
    weights[this->dst_width - 1] = KEL_ScaleRounding::one<R>();
}

template <class T, class R>
template <bool Unsigned>
bool KEL_ScaleWidthPPEEngine<T, R>::execute_rounded() {
    return kel_scale_row(*this->src(), *this->dst(), this->dst_line_bytes,
                         [this](const unsigned char* in, unsigned char* out) {
                             // ch carries its value in its type, so ch() can serve as a template
                             // argument of cover(); channels is passed as well for the case where
                             // it is 0.
                             kel_scale_by_channels(this->channels, [&](auto ch) {
                                 cover<ch(), Unsigned>(reinterpret_cast<const T*>(in), indexes,
                                                       weights, this->dst_width, this->channels,
                                                       reinterpret_cast<T*>(out));
                             });
                         });
}

template <class T, class R>
bool KEL_ScaleWidthPPEEngine<T, R>::execute() {
    return this->is_unsigned ? execute_rounded<true>() : execute_rounded<false>();
}

template <class T, class R>
bool KEL_ScaleWidthPPEEngine<T, R>::terminate() {
    this->manager().deallocate(indexes);
    indexes = nullptr;
    this->manager().deallocate(weights);
    weights = nullptr;
    return KEL_ScaleWidthPPEngine<T, R>::terminate();
}

// The member templates are defined in this source file, so a sample type or arithmetic outside
// this list would not link.
template class KEL_ScaleWidthPPEEngine<unsigned char, Fixed>;
template class KEL_ScaleWidthPPEEngine<char, Fixed>;
template class KEL_ScaleWidthPPEEngine<unsigned short, Fixed>;
template class KEL_ScaleWidthPPEEngine<short, Fixed>;
template class KEL_ScaleWidthPPEEngine<unsigned char, double>;
template class KEL_ScaleWidthPPEEngine<char, double>;
template class KEL_ScaleWidthPPEEngine<unsigned short, double>;
template class KEL_ScaleWidthPPEEngine<short, double>;

}  // namespace kel
