/*
 * Applies a rows by columns matrix to interleaved samples, one row of pixels per call. initiate
 * copies the matrix and offsets into flat arrays owned by the engine and folds both offsets into
 * one value per output channel, so process needs only matrix_ and offset_. initiate has to succeed
 * before process runs, and terminate gives the arrays back to the memory manager.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrix8xnbitsengine_templ.h"

#include <cstring>

#include "kel/src/core/colormatrix/source/kel_colormatrixmath.h"

namespace kel {

// Copies count values into a new array, or fills it with R{} when the vector is null, so an absent
// offset acts as zero. A count of zero still asks for one element, which keeps a null result
// meaning that allocation failed.
template <class R, class T>
R* KEL_ColorMatrix8xNbitsEngine<R, T>::allocate_filled(std::uint16_t count,
                                                       const KEL_Vector<R>* values) {
    R* array = static_cast<R*>(this->manager().allocate(sizeof(R) * (count == 0 ? 1 : count)));
    if (array != nullptr) {
        for (std::uint16_t k = 0; k < count; ++k) {
            array[k] = values != nullptr ? (*values)[k] : R{};
        }
    }
    return array;
}

template <class R, class T>
bool KEL_ColorMatrix8xNbitsEngine<R, T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                  KEL_DstBuffer* dst, const KEL_Matrix<R>& matrix,
                                                  const KEL_Vector<R>* pre,
                                                  const KEL_Vector<R>* post,
                                                  const KEL_ColorType* color) {
    // The base runs first because the channel counts read next are its members and size every
    // array here.
    if (!KEL_ColorMatrixEngine<R, T>::initiate(header, src, dst, matrix, pre, post, color)) {
        return false;
    }
    const std::uint16_t columns = this->src_channels_;
    const std::uint16_t rows = this->dst_channels_;
    pre_offset_ = allocate_filled(columns, pre);
    if (pre_offset_ == nullptr) {
        return false;
    }
    post_offset_ = allocate_filled(rows, post);
    if (post_offset_ == nullptr) {
        return false;
    }
    // Widening rows first keeps the product unsigned: 65535 x 65535 is 4294836225, which fits 32
    // bits but would overflow int.
    const std::uint32_t count = std::uint32_t{rows} * columns;
    matrix_ = static_cast<R*>(this->manager().allocate(sizeof(R) * (count == 0 ? 1 : count)));
    if (matrix_ == nullptr) {
        return false;
    }
    offset_ = static_cast<R*>(this->manager().callocate(sizeof(R) * (rows == 0 ? 1 : rows)));
    if (offset_ == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < columns; ++j) {
            matrix_[i * columns + j] = matrix(i, j);
        }
        // Since M(x + pre) + post = Mx + (M pre + post), the bracket is constant for a row and is
        // computed here once.
        offset_[i] = this->fold_offset(matrix, i, pre_offset_, columns, post_offset_[i]);
    }
    return true;
}

template <class R, class T>
bool KEL_ColorMatrix8xNbitsEngine<R, T>::process(const unsigned char* src_row,
                                                 unsigned char* dst_row) {
    using A = colormatrix_math::Arith<R, T>;
    using Acc = typename A::Acc;
    const std::uint16_t columns = this->src_channels_;
    const std::uint16_t rows = this->dst_channels_;
    const T max = this->max_value_;
    for (std::uint64_t x = 0; x < this->width_; ++x) {
        const unsigned char* pixel = src_row + x * columns * sizeof(T);
        for (std::uint16_t i = 0; i < rows; ++i) {
            const R* row = matrix_ + std::uint32_t{i} * columns;
            Acc acc{};
            for (std::uint16_t j = 0; j < columns; ++j) {
                T s;
                // Rows are plain bytes, so memcpy reads a sample without needing the alignment of
                // T.
                std::memcpy(&s, pixel + j * sizeof(T), sizeof(T));
                acc += A::product(s, A::coefficient(row[j]));
            }
            acc += A::coefficient(offset_[i]);
            // Limiting only the finished sum lets a partial sum leave the range: in 8 bits, 300 -
            // 100 gives 200, not 155.
            const T out = A::limit(acc, max);
            std::memcpy(dst_row, &out, sizeof(T));
            dst_row += sizeof(T);
        }
    }
    return true;
}

template <class R, class T>
bool KEL_ColorMatrix8xNbitsEngine<R, T>::terminate() {
    this->manager().deallocate(pre_offset_);
    this->manager().deallocate(post_offset_);
    this->manager().deallocate(offset_);
    this->manager().deallocate(matrix_);
    pre_offset_ = post_offset_ = offset_ = matrix_ = nullptr;
    return KEL_ColorMatrixEngine<R, T>::terminate();
}

#define KEL_COLORMATRIX_INSTANTIATE_8XN(R, T) template class KEL_ColorMatrix8xNbitsEngine<R, T>;
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_INSTANTIATE_8XN)
#undef KEL_COLORMATRIX_INSTANTIATE_8XN

}  // namespace kel
