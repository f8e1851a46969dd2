/*
 * Turns a matrix and its optional offsets into an engine by passing the general status texts to
 * the shared build_family. The two fixed-point offset vectors belong to this object: build_family
 * creates or replaces them through references, and the destructor releases whatever is left.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbits.h"

#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbitsengine_templ.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixbuild.h"

namespace kel {

KEL_ColorMatrix8xNbits::~KEL_ColorMatrix8xNbits() {
    kel_destroy(fixed_pre_offset_);
    kel_destroy(fixed_post_offset_);
}

KEL_Engine* KEL_ColorMatrix8xNbits::engine(KEL_Engine* previous, const KEL_Matrix<double>& matrix,
                                           const KEL_Vector<double>* pre_offset,
                                           const KEL_Vector<double>* post_offset,
                                           const KEL_ColorType* color_type, bool fixed_point) {
    return build_family<KEL_ColorMatrix8xNbitsEngine>(
        colormatrix_status::general, previous, matrix, pre_offset, post_offset, color_type,
        fixed_point, fixed_pre_offset_, fixed_post_offset_);
}

}  // namespace kel
