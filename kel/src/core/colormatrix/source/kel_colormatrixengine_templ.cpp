/*
 * Sets up an engine that applies a colour matrix line by line. initiate() checks the library
 * version, the source header, the offset sizes and the output header in turn, and stops at the
 * first failure. On the way it stores the channel counts, width and sample maximum in members and
 * rewrites the output header to match the matrix.
 */
#include "kel/src/core/colormatrix/public/kel_colormatrixengine_templ.h"

#include <limits>

#include "kel/src/core/colormatrix/source/kel_colormatrixmath.h"
#include "kel/src/core/colormatrix/source/kel_colormatrixstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace cs = colormatrix_status;

template <class R, class T>
bool KEL_ColorMatrixEngine<R, T>::check_src_condition(const KEL_Header* header) const {
    const KEL_DataType* type = header->data_type();
    return header->palette().is_empty() && header->bits == sizeof(T) * 8 &&
           (type == KEL_DataType::u_integer_id || type == KEL_DataType::floating_id);
}

template <class R, class T>
T KEL_ColorMatrixEngine<R, T>::limit_data(const R& value, T max) {
    using A = colormatrix_math::Arith<R, T>;
    return A::limit(A::coefficient(value), max);
}

// Folds both offsets into one constant per row, because M(x + pre) + post equals Mx + (M pre +
// post). With row (1, 0, 1.402), pre (0, -128, -128) and post 0 the result is -179.456.
template <class R, class T>
R KEL_ColorMatrixEngine<R, T>::fold_offset(const KEL_Matrix<R>& matrix, std::uint32_t row,
                                           const R* pre, std::uint16_t columns, const R& post) {
    R sum{};
    for (std::uint16_t j = 0; j < columns; ++j) {
        sum = sum + pre[j] * matrix(row, j);
    }
    return sum + post;
}

template <class R, class T>
bool KEL_ColorMatrixEngine<R, T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                           KEL_DstBuffer* dst, const KEL_Matrix<R>& matrix,
                                           const KEL_Vector<R>* pre, const KEL_Vector<R>* post,
                                           const KEL_ColorType* color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return cs::engine.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, cs::engine_version);
    }
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return cs::engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED, cs::engine_input);
    }
    src_channels_ = header->channels;
    width_ = header->width;
    max_value_ = std::numeric_limits<T>::max();
    // fold_offset() reads one pre value per matrix column, so the vector must have one entry per
    // source channel. Null means no offset.
    if (pre != nullptr && pre->size() != src_channels_) {
        return cs::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, cs::engine_pre_offset);
    }
    dst_channels_ = static_cast<std::uint16_t>(matrix.rows());
    output_header().channels = dst_channels_;
    if (post != nullptr && post->size() != dst_channels_) {
        return cs::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, cs::engine_post_offset);
    }
    if (color != nullptr) {
        output_header().color_type(color);
    }
    // Checked only after the channel count and colour type are both final, so the pair is judged
    // together.
    if (!output_header().is_valid()) {
        return cs::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, cs::engine_output);
    }
    std::uint64_t row_bytes = 0;
    // The row size depends on the new channel count: 100 pixels of 8 bits shrink from 300 bytes at
    // three channels to 100 at one.
    return output_header().row_bytes(row_bytes) && dst->block_bytes(row_bytes);
}

#define KEL_COLORMATRIX_INSTANTIATE(R, T) template class KEL_ColorMatrixEngine<R, T>;
// The members are defined in a source file, so a type pair absent from this list fails to link.
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_INSTANTIATE)
#undef KEL_COLORMATRIX_INSTANTIATE

}  // namespace kel
