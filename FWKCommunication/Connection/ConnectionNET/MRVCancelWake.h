// Lets a cancel from another thread end a request's run-loop wait at once instead of at the
// reply or the time-out.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/runloop/RunLoop.h"

class MRVCancelWake {
public:
    // Arms the wake for the calling thread's loop while it lives.
    class Waiting {
    public:
        explicit Waiting(MRVCancelWake& wake);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        MRVCancelWake& wake_;
    };

    // Any thread: stops the armed loop's run under way, or its next run when the wait has not
    // begun yet (a plain stop() would be lost then). Nothing when not armed.
    void wake();

private:
    std::mutex mutex_;
    platform::runloop::RunLoop* loop_ = nullptr;
    // Cleared when the wait ends, so that a stop still queued on the loop does nothing.
    std::shared_ptr<std::atomic<bool>> armed_;
};
