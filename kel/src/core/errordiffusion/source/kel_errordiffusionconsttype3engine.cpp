/*
 * Starts the built-in-weights engine of kernel type 3: initiate_built_in() does all the work, and
 * index 2 only selects the status entry it reports under.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusionconsttype3engine.h"

#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"

namespace kel {

template <class T>
bool KEL_ErrorDiffusionConstType3Engine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                     KEL_DstBuffer* dst) {
    return this->initiate_built_in(errordiffusion_status::built_in[2], header, src, dst);
}

// One instantiation per sample width the source check accepts, 8 and 16 bits.
template class KEL_ErrorDiffusionConstType3Engine<unsigned char>;
template class KEL_ErrorDiffusionConstType3Engine<unsigned short>;

}  // namespace kel
