#include "kel/src/core/lut/public/kel_luts8xnbitsengine_templ.h"

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

template <class Src, class Dst>
bool KEL_LutS8xNbitsEngine<Src, Dst>::check_src_condition(const KEL_Header* header) const {
    return header->data_type() == KEL_DataType::s_integer_id;
}

template <class Src, class Dst>
bool KEL_LutS8xNbitsEngine<Src, Dst>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst, const KEL_LutData& lut,
                                               const KEL_ColorType* color) {
    // Sources of other depths are refused by the base; their bias is never used, and a shift
    // by 64 or by -1 would be undefined.
    const unsigned bits = header != nullptr ? header->bits : 0;
    this->bias = bits >= 1 && bits <= 32 ? std::uint32_t{1} << (bits - 1) : 0;
    return this->initiate_typed("KEL_LutS8xNbitsEngine::initiate()", __FILE__, __LINE__,
                                KEL_DataType::s_integer_id, header, src, dst, lut, color);
}

#define KEL_LUT_INSTANTIATE_S(S, D) template class KEL_LutS8xNbitsEngine<S, D>;
KEL_LUT_DST_TYPES(KEL_LUT_INSTANTIATE_S, char)
KEL_LUT_DST_TYPES(KEL_LUT_INSTANTIATE_S, short)
#undef KEL_LUT_INSTANTIATE_S

}  // namespace kel
