/*
 * Front door for channel selection: it keeps no state and passes each request to the creator for
 * one channel or for a run of channels.
 */
#include "kel/src/core/channel/public/kel_selectchannel.h"

#include "kel/src/core/channel/public/kel_select1channel.h"
#include "kel/src/core/channel/public/kel_selectnchannel.h"

namespace kel {

KEL_Engine* KEL_SelectChannel::engine(KEL_Engine* previous, unsigned short channel,
                                      const KEL_ColorType* color) {
    return KEL_Select1Channel(manager()).engine(previous, channel, color);
}

// A run of one channel is the same request as a single channel, so it shares that path.
KEL_Engine* KEL_SelectChannel::engine(KEL_Engine* previous, unsigned short first,
                                      unsigned short count, const KEL_ColorType* color) {
    if (count == 1) {
        return KEL_Select1Channel(manager()).engine(previous, first, color);
    }
    return KEL_SelectNChannel(manager()).engine(previous, first, count, color);
}

}  // namespace kel
