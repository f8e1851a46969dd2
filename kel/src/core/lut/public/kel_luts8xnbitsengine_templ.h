#pragma once

#include "kel/src/core/lut/public/kel_lut8xnbitsengine_templ.h"

namespace kel {

// The LUT engine for signed-integer sources: tables start at the most negative sample, so every
// channel pointer is moved on by half the entries.
template <class Src, class Dst>
class KEL_LutS8xNbitsEngine : public KEL_Lut8xNbitsEngine<Src, Dst> {
public:
    explicit KEL_LutS8xNbitsEngine(KEL_Manager& manager)
        : KEL_Lut8xNbitsEngine<Src, Dst>(manager) {}
    ~KEL_LutS8xNbitsEngine() override = default;

    using KEL_Lut8xNbitsEngine<Src, Dst>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_LutData& lut, const KEL_ColorType* color) override;

    bool check_src_condition(const KEL_Header* header) const;
};

#define KEL_LUT_EXTERN_S(S, D) extern template class KEL_LutS8xNbitsEngine<S, D>;
KEL_LUT_DST_TYPES(KEL_LUT_EXTERN_S, char)
KEL_LUT_DST_TYPES(KEL_LUT_EXTERN_S, short)
#undef KEL_LUT_EXTERN_S

}  // namespace kel
