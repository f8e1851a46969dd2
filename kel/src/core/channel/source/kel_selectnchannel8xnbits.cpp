/*
 * Adds a step that keeps a run of channels of whole-byte samples, unless that step would change
 * nothing.
 */
#include "kel/src/core/channel/public/kel_selectnchannel8xnbits.h"

#include "kel/src/core/channel/public/kel_selectnchannel8xnbitsengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_SelectNChannel8xNbits::engine(KEL_Engine* previous, unsigned short first,
                                              unsigned short count, const KEL_ColorType* color) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SelectNChannel8xNbits::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // A run from 0 that covers all channels would copy the image as it is, so the previous engine
    // is returned; with one channel, first and count aren't even read.
    if (header->channels == 1 || (first == 0 && count == header->channels)) {
        return previous;
    }
    return attach<KEL_SelectNChannel8xNbitsEngine>(previous, first, count, color);
}

}  // namespace kel
