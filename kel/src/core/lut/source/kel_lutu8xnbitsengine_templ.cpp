/*
 * Restricts the lookup engine to unsigned integer sources, both in its header check and in the
 * type it passes to the shared initiate_typed, and instantiates it for 8- and 16-bit samples.
 */
#include "kel/src/core/lut/public/kel_lutu8xnbitsengine_templ.h"

#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

template <class Src, class Dst>
bool KEL_LutU8xNbitsEngine<Src, Dst>::check_src_condition(const KEL_Header* header) const {
    return header->data_type() == KEL_DataType::u_integer_id;
}

template <class Src, class Dst>
bool KEL_LutU8xNbitsEngine<Src, Dst>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst, const KEL_LutData& lut,
                                               const KEL_ColorType* color) {
    return this->initiate_typed("KEL_LutU8xNbitsEngine::initiate()", __FILE__, __LINE__,
                                KEL_DataType::u_integer_id, header, src, dst, lut, color);
}

#define KEL_LUT_INSTANTIATE_U(S, D) template class KEL_LutU8xNbitsEngine<S, D>;
// The member bodies are in this .cpp, so a new source type needs its own line here to be linkable
// elsewhere.
KEL_LUT_DST_TYPES(KEL_LUT_INSTANTIATE_U, unsigned char)
KEL_LUT_DST_TYPES(KEL_LUT_INSTANTIATE_U, unsigned short)
#undef KEL_LUT_INSTANTIATE_U

}  // namespace kel
