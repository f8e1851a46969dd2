// Runs the calling thread's run loop (default mode) until a condition holds or the time is up:
// discovery events of the real daemons arrive there.
#pragma once

#include <chrono>

#include "platform/runloop/RunLoop.h"

namespace testnet {

template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::runloop::RunLoop::current().runInMode(platform::runloop::kDefaultMode,
                                                        std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace testnet
