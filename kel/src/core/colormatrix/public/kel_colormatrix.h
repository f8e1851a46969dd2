#pragma once

#include "kel/src/core/crop/public/kel_singleinputcreator.h"
#include "kel/src/framework/container/public/kel_matrix.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_ColorType;
namespace colormatrix_status {
struct SubOperation;
}

// The affine colour transform out = M * (s + pre) + post of every pixel. Returns the input
// itself for the identity; otherwise hands the request to the 3 x 3 or the general
// sub-operation.
class KEL_ColorMatrix : public KEL_SingleInputCreator {
public:
    explicit KEL_ColorMatrix(KEL_Manager& manager) : KEL_SingleInputCreator(manager) {}
    ~KEL_ColorMatrix() override = default;

    static KEL_ColorMatrix* create(KEL_Manager& manager);

    // pre, post and color may be null; fixed_point applies to integer samples only.
    virtual KEL_Engine* engine(KEL_Engine* previous, const KEL_Matrix<double>& matrix,
                               const KEL_Vector<double>* pre_offset,
                               const KEL_Vector<double>* post_offset,
                               const KEL_ColorType* color_type, bool fixed_point);

    // Every element as trunc(m * 2^24); false when the target's storage cannot be had.
    bool remake_matrix(const KEL_Matrix<double>& source, KEL_Matrix<KEL_FixedReal>& target);

    // trunc(v * 2^24), toward zero.
    static KEL_FixedReal truncated(double v);

protected:
    // The sub-operations' build with engine family E: arithmetic and sample type from the
    // input; the converted offsets are kept in fixed_pre and fixed_post.
    template <template <class, class> class E>
    KEL_Engine* build_family(const colormatrix_status::SubOperation& sub, KEL_Engine* previous,
                             const KEL_Matrix<double>& matrix, const KEL_Vector<double>* pre_offset,
                             const KEL_Vector<double>* post_offset, const KEL_ColorType* color_type,
                             bool fixed_point, KEL_Vector<KEL_FixedReal>*& fixed_pre,
                             KEL_Vector<KEL_FixedReal>*& fixed_post);

private:
    template <class E, class R>
    KEL_Engine* build_typed(KEL_Engine* previous, KEL_SrcBuffer* reader, KEL_DstBuffer* dst,
                            const KEL_Matrix<R>& matrix, const KEL_Vector<R>* pre,
                            const KEL_Vector<R>* post, const KEL_ColorType* color_type);
    // A fixed-point copy of values in a new vector; null when the vector cannot be made.
    KEL_Vector<KEL_FixedReal>* fixed_copy(const KEL_Vector<double>& values);
};

}  // namespace kel
