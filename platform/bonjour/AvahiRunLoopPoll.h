// Avahi's event-loop interface on a run loop: watches are fd sources and time-outs are timers
// of the loop's default mode, so Avahi runs on the loop's thread. Internal to the backend.
#pragma once

#include <avahi-common/watch.h>

#include "platform/runloop/RunLoop.h"

namespace platform::bonjour {

// Fills `api` so that everything it creates lives on `loop`; use it on the loop's thread only.
void initRunLoopPoll(AvahiPoll& api, runloop::RunLoop& loop);

}  // namespace platform::bonjour
