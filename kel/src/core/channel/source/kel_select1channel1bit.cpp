/*
 * Adds a step that picks one channel out of 1-bit samples to the engine chain. A null engine or
 * header is reported as an invalid parameter, and an image that already has one channel gets its
 * previous engine back with no step added.
 */
#include "kel/src/core/channel/public/kel_select1channel1bit.h"

#include "kel/src/core/channel/public/kel_select1channel1bitengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_Select1Channel1bit::engine(KEL_Engine* previous, unsigned short channel,
                                           const KEL_ColorType* color) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Select1Channel1bit::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (header->channels == 1) {
        return previous;
    }
    return attach<KEL_Select1Channel1bitEngine>(previous, channel, color);
}

}  // namespace kel
