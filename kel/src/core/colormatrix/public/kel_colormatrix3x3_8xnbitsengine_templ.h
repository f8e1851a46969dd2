/*
 * Specialises the colour matrix engine for three channels in and three out, taking its
 * coefficients at initiate() and applying them row by row in process(). The sample limits and
 * input checks come from the base class.
 */
#pragma once

#include "kel/src/core/colormatrix/public/kel_colormatrixengine_templ.h"

namespace kel {

// The 3 x 3 engine: all twelve coefficients are fields, the three products of each output
// channel unrolled.
template <class R, class T>
class KEL_ColorMatrix3x3_8xNbitsEngine : public KEL_ColorMatrixEngine<R, T> {
public:
    explicit KEL_ColorMatrix3x3_8xNbitsEngine(KEL_Manager& manager)
        : KEL_ColorMatrixEngine<R, T>(manager) {}
    ~KEL_ColorMatrix3x3_8xNbitsEngine() override = default;

    using KEL_ColorMatrixEngine<R, T>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_Matrix<R>& matrix, const KEL_Vector<R>* pre, const KEL_Vector<R>* post,
                  const KEL_ColorType* color) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

private:
    // Fixed arrays need no manager memory, so this class has no terminate() of its own, unlike
    // KEL_ColorMatrix8xNbitsEngine.
    R pre_offset_[3] = {};
    R post_offset_[3] = {};
    R matrix_[9] = {};
    R offset_[3] = {};
};

#define KEL_COLORMATRIX_EXTERN_3X3(R, T) \
    extern template class KEL_ColorMatrix3x3_8xNbitsEngine<R, T>;
// Covers all eight pairs of R and T; their instantiations have to be supplied by one source file.
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_EXTERN_3X3)
#undef KEL_COLORMATRIX_EXTERN_3X3

}  // namespace kel
