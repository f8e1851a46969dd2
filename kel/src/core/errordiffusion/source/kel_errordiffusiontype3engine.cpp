/*
 * Starts the caller-weighted engine of kernel type 3: initiate_weighted() checks and copies the
 * weights, and entry 2 supplies the numbers for its refusals.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype3engine.h"

#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"

namespace kel {

template <class T>
bool KEL_ErrorDiffusionType3Engine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                KEL_DstBuffer* dst,
                                                const KEL_Vector<unsigned char>& weights) {
    return this->initiate_weighted(errordiffusion_status::weighted[2], header, src, dst, weights);
}

// Matches the two sample types by_bits() can choose for this engine.
template class KEL_ErrorDiffusionType3Engine<unsigned char>;
template class KEL_ErrorDiffusionType3Engine<unsigned short>;

}  // namespace kel
