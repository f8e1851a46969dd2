// A call made later on the main loop, as a delayed perform is: served by whichever run of the
// main loop is under way in the default mode once the delay has passed.
#pragma once

#include <chrono>
#include <functional>

#include "platform/runloop/RunLoop.h"

namespace platform::ui {

// From the main thread; answers the timer, which RunLoop::main().remove cancels.
runloop::RunLoop::SourceId performAfterDelay(std::chrono::duration<double> delay,
                                             std::function<void()> work);

}  // namespace platform::ui
