#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/scale/public/kel_scalewidthppengine.h"

namespace kel {

// Pixel-coverage reduction of rows by a ratio that is not whole: an output sample is the mean
// of the input samples under it, the two end samples weighted by their covered shares, scaled
// by the reciprocal of the ratio.
template <class T, class R>
class KEL_ScaleWidthPPREngine : public KEL_ScaleWidthPPEngine<T, R> {
public:
    // Fixed point: raw 24-bit shares; double: plain ones. One whole sample is 2^24 or 1.0.
    using Weight = std::conditional_t<std::is_same_v<R, double>, double, long>;
    struct WeightPair {
        Weight first;
        Weight last;
    };

    explicit KEL_ScaleWidthPPREngine(KEL_Manager& manager)
        : KEL_ScaleWidthPPEngine<T, R>(manager) {}
    ~KEL_ScaleWidthPPREngine() override = default;

    // Gives back the index and weight tables, then the process engine's termination.
    bool terminate() override;
    bool execute() override;

    using KEL_ScaleWidthPPEngine<T, R>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;

protected:
    // Entry i: the element offset of the first input sample of output sample i; entry N: the
    // offset of the last input sample.
    std::uint64_t* indexes = nullptr;
    WeightPair* weights = nullptr;
    // The fixed-point instances normalise in double when the reciprocal is too coarse.
    bool precision_fallback = false;
    // 1 / ratio, raw in fixed point.
    Weight reciprocal = 0;

private:
    void fill_tables();
    // Whether the 24-bit reciprocal maps rows of the extreme samples onto themselves.
    bool fixed_precision_holds() const;
    template <bool Unsigned>
    bool execute_rounded();
};

extern template class KEL_ScaleWidthPPREngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPREngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPREngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPREngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPREngine<unsigned char, double>;
extern template class KEL_ScaleWidthPPREngine<char, double>;
extern template class KEL_ScaleWidthPPREngine<unsigned short, double>;
extern template class KEL_ScaleWidthPPREngine<short, double>;

}  // namespace kel
