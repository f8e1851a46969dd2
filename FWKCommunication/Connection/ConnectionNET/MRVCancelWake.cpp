/*
 * Registers the waiting thread's run loop with a fresh flag, and lets a wake from another thread
 * queue a stop that checks its own copy of that flag.
 */
#include "FWKCommunication/Connection/ConnectionNET/MRVCancelWake.h"

using platform::runloop::RunLoop;

MRVCancelWake::Waiting::Waiting(MRVCancelWake& wake) : wake_(wake) {
    std::lock_guard lock(wake_.mutex_);
    wake_.loop_ = &RunLoop::current();
    wake_.armed_ = std::make_shared<std::atomic<bool>>(true);
}

MRVCancelWake::Waiting::~Waiting() {
    std::lock_guard lock(wake_.mutex_);
    *wake_.armed_ = false;
    wake_.armed_.reset();
    wake_.loop_ = nullptr;
}

void MRVCancelWake::wake() {
    // Held through perform(), so the Waiting destructor cannot unregister the loop in between.
    std::lock_guard lock(mutex_);
    if (loop_ == nullptr) return;
    // Served on the loop's own thread by its next pass, whatever the mode.
    loop_->perform([armed = armed_] {
        if (*armed) RunLoop::current().stop();
    });
}
