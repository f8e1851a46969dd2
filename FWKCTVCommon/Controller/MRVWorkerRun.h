// One worker run of a facade device operation: the work as a task on the default-priority
// dispatch queue, the caller's thread in the delegate's progress window meanwhile, then a wait
// on a semaphore for the result. The worker never lets an exception out: a throw ends the run
// with 0x20000001, the window closed and the semaphore signalled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "FWKCTVCommon/Controller/MRVPasswordAndProgressDelegate.h"

struct MRVRunSpec {
    std::string_view captionKey;
    bool enableCancel = true;
    bool isIndeterminate = false;
    std::uint32_t flags = 0;  // only 0x800 (no window) is read here
    std::uint32_t initialResult = 0;
};

// What the work sees: the shared cells of the run and the delegate's worker side.
class MRVRunContext {
public:
    MRVRunContext(MRVPasswordAndProgressDelegate* delegate, std::uint32_t initialResult)
        : delegate_(delegate), result_(initialResult) {}

    void update(float percent) const {
        if (delegate_ != nullptr) delegate_->progressShowUpdateWithPercent(percent);
    }
    // A pending cancel request stops the run with 0x20000004 and answers true.
    bool cancelled();
    bool cancelRequestPending() const {
        return delegate_ != nullptr && delegate_->progressShowIfHasReqCancel();
    }
    // Stops the run with the status.
    void fail(std::uint32_t status) {
        result_ = status;
        stop_ = true;
    }
    void setResult(std::uint32_t status) { result_ = status; }
    std::uint32_t result() const { return result_; }
    bool stopped() const { return stop_; }
    void markStopped() { stop_ = true; }

private:
    MRVPasswordAndProgressDelegate* delegate_;
    std::atomic<std::uint32_t> result_;
    std::atomic<bool> stop_{false};
};

struct MRVRunOutcome {
    std::uint32_t result = 0;
    bool stopped = false;
};

// Runs `work` and returns its cells once the worker has signalled. `cancelLogAsError` writes
// the cancel line through the logger instead of the system log.
MRVRunOutcome mrvRunOnWorker(MRVPasswordAndProgressDelegate* delegate, const MRVRunSpec& spec,
                             std::function<void(MRVRunContext&)> work,
                             bool cancelLogAsError = false);

// The 0.25 s pause that ends most runs.
void mrvRunPause();
void mrvSetRunPauseForTesting(std::function<void()> pause);
