#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_matrix.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_ColorType;

// Base of the colour matrix engines: out = M * (s + pre) + post per pixel, R the arithmetic
// (double or 24-bit fixed point), T the sample type of input and output.
template <class R, class T>
class KEL_ColorMatrixEngine : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_ColorMatrixEngine(KEL_Manager& manager) : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_ColorMatrixEngine() override = default;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // Checks the input and the offset lengths, shapes the output; pre and post and color may
    // be null.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_Matrix<R>& matrix, const KEL_Vector<R>* pre,
                          const KEL_Vector<R>* post, const KEL_ColorType* color);

    bool check_src_condition(const KEL_Header* header) const;

    // An accumulated value as an output sample.
    static T limit_data(const R& value, T max);

protected:
    // The offset of every output channel, M * pre + post, summed in channel order.
    static R fold_offset(const KEL_Matrix<R>& matrix, std::uint32_t row, const R* pre,
                         std::uint16_t columns, const R& post);

    std::uint16_t src_channels_ = 0;
    std::uint16_t dst_channels_ = 0;
    std::uint64_t width_ = 0;
    T max_value_ = T();
};

// Every arithmetic and sample type the engines are built for: X(R, T).
#define KEL_COLORMATRIX_TYPES(X)     \
    X(double, unsigned char)         \
    X(double, unsigned short)        \
    X(double, float)                 \
    X(double, double)                \
    X(KEL_FixedReal, unsigned char)  \
    X(KEL_FixedReal, unsigned short) \
    X(KEL_FixedReal, float)          \
    X(KEL_FixedReal, double)

#define KEL_COLORMATRIX_EXTERN(R, T) extern template class KEL_ColorMatrixEngine<R, T>;
KEL_COLORMATRIX_TYPES(KEL_COLORMATRIX_EXTERN)
#undef KEL_COLORMATRIX_EXTERN

}  // namespace kel
