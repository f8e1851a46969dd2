/*
 * Creates line readers for run-length sources and narrows the base class's source check to one
 * bit, one channel and qv_rle encoding; everything else is left to KEL_QVRLELineBase.
 */
#include "kel/src/core/qvrle/public/kel_qvrleline.h"

#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_QVRLELine* KEL_QVRLELine::create(KEL_Manager& manager, KEL_SrcBuffer* src,
                                     const KEL_Header* header) {
    return KEL_ObjectCreator<KEL_QVRLELine>::create(manager, src, header);
}

bool KEL_QVRLELine::check_src_condition(const KEL_Header* header) const {
    return KEL_QVRLELineBase::check_src_condition(header) && header->bits == 1 &&
           header->channels == 1 && header->encode_type() == KEL_EncodeType::qv_rle();
}

}  // namespace kel
