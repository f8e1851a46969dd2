/*
 * Applies a 3 x 3 colour matrix with offsets to packed three-sample pixels, one row per call. The
 * setup step flattens the matrix and merges both offsets into one constant per output channel, so
 * it has to succeed before rows are processed. Each row then goes first to a vector loop, if one
 * fits, and the scalar loop finishes it.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrix3x3_8xnbitsengine_templ.h"

#include <type_traits>

#include "kel/src/core/colormatrix/source/kel_colormatrix3x3rows.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixmath.h"

namespace kel {

template <class R, class T>
bool KEL_ColorMatrix3x3_8xNbitsEngine<R, T>::initiate(
    const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst, const KEL_Matrix<R>& matrix,
    const KEL_Vector<R>* pre, const KEL_Vector<R>* post, const KEL_ColorType* color) {
    if (!KEL_ColorMatrixEngine<R, T>::initiate(header, src, dst, matrix, pre, post, color)) {
        return false;
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        pre_offset_[k] = pre != nullptr ? (*pre)[k] : R{};
        post_offset_[k] = post != nullptr ? (*post)[k] : R{};
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        for (std::uint32_t j = 0; j < 3; ++j) {
            // Row-major, as the row loops index it: entry (1, 2) lands at 5.
            matrix_[3 * i + j] = matrix(i, j);
        }
        offset_[i] = this->fold_offset(matrix, i, pre_offset_, 3, post_offset_[i]);
    }
    return true;
}

template <class R, class T>
bool KEL_ColorMatrix3x3_8xNbitsEngine<R, T>::process(const unsigned char* src_row,
                                                     unsigned char* dst_row) {
    using A = colormatrix_math::Arith<R, T>;
    using Acc = typename A::Acc;
    Acc m[9];
    Acc c[3];
    for (int k = 0; k < 9; ++k) {
        m[k] = A::coefficient(matrix_[k]);
    }
    for (int k = 0; k < 3; ++k) {
        c[k] = A::coefficient(offset_[k]);
    }
    const T max = this->max_value_;
    const std::uint64_t width = this->width_;
    // The vector loops of the hot cases give the same samples; the pixels they leave (and
    // the other cases) go through the loop below.
    std::uint64_t x = 0;
    if constexpr (std::is_same_v<R, KEL_FixedReal> && std::is_same_v<T, unsigned char>) {
        colormatrix_rows::Split8 split;
        // Chosen once, on the first row; null in builds without vector loops.
        static const colormatrix_rows::Row8 row = colormatrix_rows::best_row8();
        // A refused split leaves x at 0, so the scalar loop does the whole row.
        if (row != nullptr && colormatrix_rows::split8(m, c, split)) {
            x = row(split, src_row, dst_row, width);
        }
    } else if constexpr (std::is_same_v<R, double> && std::is_same_v<T, unsigned short>) {
        static const colormatrix_rows::Row16 row = colormatrix_rows::best_row16();
        if (row != nullptr) {
            x = row(m, c, src_row, dst_row, width);
        }
    }
    // Resumes where the vector loop stopped: for 20 pixels the 8-bit AVX2 loop returns 17, leaving
    // 17 to 19.
    for (; x < width; ++x) {
        colormatrix_math::pixel3x3<R, T>(m, c, src_row + 3 * sizeof(T) * x,
                                         dst_row + 3 * sizeof(T) * x, max);
    }
    return true;
}

#define KEL_COLORMATRIX_INSTANTIATE_3X3(R, T) template class KEL_ColorMatrix3x3_8xNbitsEngine<R, T>;
// The template bodies live in this source file, so a type pair absent from this list would fail to
// link.
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_INSTANTIATE_3X3)
#undef KEL_COLORMATRIX_INSTANTIATE_3X3

}  // namespace kel
