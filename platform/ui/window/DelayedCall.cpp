/*
 * Turns a delay in seconds into a deadline on the run loop's own clock and leaves the work with
 * the main loop as a default-mode timer.
 */
#include "platform/ui/window/DelayedCall.h"

namespace platform::ui {

runloop::RunLoop::SourceId performAfterDelay(std::chrono::duration<double> delay,
                                             std::function<void()> work) {
    const auto when = runloop::RunLoop::Clock::now() +
                      std::chrono::duration_cast<runloop::RunLoop::Clock::duration>(delay);
    return runloop::RunLoop::main().addTimer(when, runloop::kDefaultMode, std::move(work));
}

}  // namespace platform::ui
