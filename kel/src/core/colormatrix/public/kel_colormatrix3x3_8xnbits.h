#pragma once

#include "kel/src/core/colormatrix/public/kel_colormatrix.h"

namespace kel {

// Builds the engine of its family for the input's sample type, in fixed point or double.
class KEL_ColorMatrix3x3_8xNbits : public KEL_ColorMatrix {
public:
    explicit KEL_ColorMatrix3x3_8xNbits(KEL_Manager& manager) : KEL_ColorMatrix(manager) {}
    ~KEL_ColorMatrix3x3_8xNbits() override;
    KEL_ColorMatrix3x3_8xNbits(const KEL_ColorMatrix3x3_8xNbits&) = delete;
    KEL_ColorMatrix3x3_8xNbits& operator=(const KEL_ColorMatrix3x3_8xNbits&) = delete;

    KEL_Engine* engine(KEL_Engine* previous, const KEL_Matrix<double>& matrix,
                       const KEL_Vector<double>* pre_offset, const KEL_Vector<double>* post_offset,
                       const KEL_ColorType* color_type, bool fixed_point) override;

private:
    // The offsets of the last fixed-point build; the engine copies them.
    KEL_Vector<KEL_FixedReal>* fixed_pre_offset_ = nullptr;
    KEL_Vector<KEL_FixedReal>* fixed_post_offset_ = nullptr;
};

}  // namespace kel
