#pragma once

#include <type_traits>

#include "kel/src/core/scale/public/kel_scaleheightppengine.h"

namespace kel {

// Pixel-coverage reduction of the height by a ratio that is not whole: an output row is the
// sum of its partial top row, its whole middle rows and its partial bottom row, each weighted
// by its covered share, normalised by 1 / ratio. The fixed-point instances fall back to
// double for a row whose extreme samples the 24-bit reciprocal would not map onto
// themselves.
template <class T, class R>
class KEL_ScaleHeightPPREngine : public KEL_ScaleHeightPPEngine<T, R> {
public:
    // Fixed point: raw 24-bit sums; double: plain ones.
    using Sum = std::conditional_t<std::is_same_v<R, double>, double, long>;

    explicit KEL_ScaleHeightPPREngine(KEL_Manager& manager)
        : KEL_ScaleHeightPPEngine<T, R>(manager) {}
    ~KEL_ScaleHeightPPREngine() override = default;

    // Gives back the accumulators, then the base's termination.
    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightPPEngine<T, R>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;

private:
    // Sums of sample x weight do not outgrow 64 bits.
    bool sums_fit() const;
    // Sets the accumulators to the current row, or adds it, by weight.
    void accumulate(Sum weight, bool first);
    bool fixed_precision_holds(long weight_sum, long reciprocal) const;
    template <bool Unsigned>
    void normalise(Sum weight_sum, T* out) const;

    Sum* accumulators = nullptr;
};

extern template class KEL_ScaleHeightPPREngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPREngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPREngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPREngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPREngine<unsigned char, double>;
extern template class KEL_ScaleHeightPPREngine<char, double>;
extern template class KEL_ScaleHeightPPREngine<unsigned short, double>;
extern template class KEL_ScaleHeightPPREngine<short, double>;

}  // namespace kel
