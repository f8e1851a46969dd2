/*
 * Chooses the engine that picks one channel from whole-byte samples. The choice rests on sample
 * size alone, so 32-bit floating-point samples would take the unsigned int engine too; picking a
 * channel moves samples and does no arithmetic.
 */
#include "kel/src/core/channel/public/kel_select1channel8xnbits.h"

#include "kel/src/core/channel/public/kel_select1channel8xnbitsengine.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_Engine* KEL_Select1Channel8xNBits::engine(KEL_Engine* previous, unsigned short channel,
                                              const KEL_ColorType* color) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Select1Channel8xNBits::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (header->channels == 1) {
        return previous;
    }
    switch (header->bits) {
        case 16:
            return attach<KEL_Select1Channel8xNBitsEngine<unsigned short>>(previous, channel,
                                                                           color);
        case 8:
            return attach<KEL_Select1Channel8xNBitsEngine<unsigned char>>(previous, channel, color);
        case 32:
            return attach<KEL_Select1Channel8xNBitsEngine<unsigned int>>(previous, channel, color);
        // Meant for 64 bits, but any other size ends up here as well. The double engine's
        // initiate() compares bits with 64 and so turns down a size such as 24.
        default:
            return attach<KEL_Select1Channel8xNBitsEngine<double>>(previous, channel, color);
    }
}

}  // namespace kel
