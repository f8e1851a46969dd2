#pragma once

#include "kel/src/core/colormatrix/public/kel_colormatrixengine_templ.h"

namespace kel {

// The engine for a matrix of any shape: coefficients laid out row-major in manager memory at
// initiation, one multiply-add per coefficient per pixel.
template <class R, class T>
class KEL_ColorMatrix8xNbitsEngine : public KEL_ColorMatrixEngine<R, T> {
public:
    explicit KEL_ColorMatrix8xNbitsEngine(KEL_Manager& manager)
        : KEL_ColorMatrixEngine<R, T>(manager) {}
    ~KEL_ColorMatrix8xNbitsEngine() override = default;

    bool terminate() override;
    using KEL_ColorMatrixEngine<R, T>::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  const KEL_Matrix<R>& matrix, const KEL_Vector<R>* pre, const KEL_Vector<R>* post,
                  const KEL_ColorType* color) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

private:
    R* allocate_filled(std::uint16_t count, const KEL_Vector<R>* values);

    R* pre_offset_ = nullptr;
    R* post_offset_ = nullptr;
    R* matrix_ = nullptr;
    R* offset_ = nullptr;
};

#define KEL_COLORMATRIX_EXTERN_8XN(R, T) extern template class KEL_ColorMatrix8xNbitsEngine<R, T>;
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_EXTERN_8XN)
#undef KEL_COLORMATRIX_EXTERN_8XN

}  // namespace kel
