#pragma once

#include "kel/src/core/scale/public/kel_scalewidthengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

// Base of the pixel-coverage row engines over sample type T and arithmetic R: the width ratio,
// the rounding and the source checks they share.
template <class T, class R>
class KEL_ScaleWidthPPEngine : public KEL_ScaleWidthEngine {
public:
    explicit KEL_ScaleWidthPPEngine(KEL_Manager& manager) : KEL_ScaleWidthEngine(manager) {}
    ~KEL_ScaleWidthPPEngine() override = default;

    using KEL_ScaleWidthEngine::initiate;
    // The row-engine initiation, then a raw 8- or 16-bit integer source without palette whose
    // pixel indexes fit 32 bits; sets the ratio and the rounding.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;

protected:
    // W / N: the width of one output sample in source samples.
    double ratio = 0;
    bool is_unsigned = false;
};

extern template class KEL_ScaleWidthPPEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthPPEngine<unsigned char, double>;
extern template class KEL_ScaleWidthPPEngine<char, double>;
extern template class KEL_ScaleWidthPPEngine<unsigned short, double>;
extern template class KEL_ScaleWidthPPEngine<short, double>;

}  // namespace kel
