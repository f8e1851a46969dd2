/*
 * Starts the built-in-weights engine of kernel type 2 by passing its status entry, index 1 of a
 * zero-based table, to the shared initiate_built_in().
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusionconsttype2engine.h"

#include "kel/src/core/errordiffusion/source/kel_errordiffusionstatus.h"

namespace kel {

template <class T>
bool KEL_ErrorDiffusionConstType2Engine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                     KEL_DstBuffer* dst) {
    return this->initiate_built_in(errordiffusion_status::built_in[1], header, src, dst);
}

// The template body is defined in this source, so both sample types are instantiated explicitly.
template class KEL_ErrorDiffusionConstType2Engine<unsigned char>;
template class KEL_ErrorDiffusionConstType2Engine<unsigned short>;

}  // namespace kel
