/*
 * Routes the selection of one channel to the 1-bit or the whole-byte creator, according to the
 * bits per sample in the previous engine's header.
 */
#include "kel/src/core/channel/public/kel_select1channel.h"

#include "kel/src/core/channel/public/kel_select1channel1bit.h"
#include "kel/src/core/channel/public/kel_select1channel8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_Select1Channel::engine(KEL_Engine* previous, unsigned short channel,
                                       const KEL_ColorType* color) {
    static const char* const name = "KEL_Select1Channel::engine()";
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    // With a single channel there is nothing to pick: the previous engine itself is returned, and
    // channel and color are not looked at.
    if (header->channels == 1) {
        return previous;
    }
    if (header->bits == 1) {
        return KEL_Select1Channel1bit(manager()).engine(previous, channel, color);
    }
    // One bit was handled above, so this refuses sizes such as 12. A size of 24 passes here and is
    // left to the next creator.
    if (header->bits == 0 || header->bits % 8 != 0) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return nullptr;
    }
    return KEL_Select1Channel8xNBits(manager()).engine(previous, channel, color);
}

}  // namespace kel
