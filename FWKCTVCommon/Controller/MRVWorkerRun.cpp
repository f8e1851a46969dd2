/*
 * Hands a job to a dispatch queue, opens the delegate's progress window on the calling thread, and
 * blocks that thread until the worker signals. Both threads share one RunState: the worker writes
 * the result and stop flag through the context and releases the semaphore last, so the caller
 * reads final values after acquiring it. Exceptions from the work or the delegate calls become the
 * general failure status. The replaceable pause is separate state under its own mutex.
 */
#include "FWKCTVCommon/Controller/MRVWorkerRun.h"

#include <syslog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "Logger/Logger.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/syslog/SystemLog.h"

namespace {

constexpr std::uint32_t kGeneralFailure = 0x20000001;
constexpr std::uint32_t kCancelled = 0x20000004;
constexpr std::uint32_t kNoWindow = 0x800;

std::mutex pauseMutex;
std::function<void()> pauseOverride;

struct RunState {
    RunState(MRVPasswordAndProgressDelegate* delegate, std::uint32_t initial)
        : context(delegate, initial) {}
    MRVRunContext context;
    std::binary_semaphore done{0};
};

void workerTask(MRVPasswordAndProgressDelegate* delegate, bool showWindow, RunState& state,
                const std::function<void(MRVRunContext&)>& work) {
    try {
        // The work starts only after this wait, so its first progress updates do not precede the
        // window.
        if (delegate != nullptr && showWindow) delegate->waitTillProgressDialogShow();
        work(state.context);
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        state.context.fail(kGeneralFailure);
    }
    // A separate try block, so the window is closed even when the work has thrown, and a throw
    // here still reaches the release below; without that release the caller would block forever.
    try {
        if (delegate != nullptr) delegate->progressShowEnd();
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        state.context.fail(kGeneralFailure);
    }
    state.done.release();
}

}  // namespace

bool MRVRunContext::cancelled() {
    if (!cancelRequestPending()) return false;
    fail(kCancelled);
    return true;
}

MRVRunOutcome mrvRunOnWorker(MRVPasswordAndProgressDelegate* delegate, const MRVRunSpec& spec,
                             std::function<void(MRVRunContext&)> work, bool cancelLogAsError) {
    const bool showWindow = (spec.flags & kNoWindow) == 0;
    // Shared ownership keeps the semaphore alive while the worker is still inside release(), even
    // if the caller has already woken and returned.
    auto state = std::make_shared<RunState>(delegate, spec.initialResult);
    bool callerFailed = false;
    try {
        platform::dispatch::async([delegate, showWindow, state, work = std::move(work)] {
            workerTask(delegate, showWindow, *state, work);
        });
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        // Nothing was queued, so waiting on the semaphore would never end.
        return {kGeneralFailure, false};
    }
    try {
        const std::string caption = mrvLibraryString(spec.captionKey);
        if (showWindow && delegate != nullptr) {
            const auto bundle = mrvLibraryBundle().value_or(platform::BundleInfo{});
            delegate->progressShowStart_andBundle_enableCancel_isIndeterminate(
                caption, bundle, spec.enableCancel, spec.isIndeterminate);
        }
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        // Only noted here: the worker is already running and uses the delegate, so the caller must
        // still wait for it.
        callerFailed = true;
    }
    state->done.acquire();
    MRVRunOutcome outcome{state->context.result(), state->context.stopped()};
    if (outcome.stopped) {
        if (cancelLogAsError) {
            MRV_LOG_ERROR("user press button CANCEL");
        } else {
            platform::systemLog().send(LOG_NOTICE, "user press button CANCEL");
        }
    }
    // A failure on the caller's side replaces even a successful worker result, while the stopped
    // flag stays as the worker left it.
    if (callerFailed) outcome.result = kGeneralFailure;
    return outcome;
}

void mrvRunPause() {
    std::function<void()> pause;
    {
        // The override is copied under the lock and called after it is released, so a slow pause
        // does not block the setter and an override may itself call the setter without deadlock.
        std::lock_guard lock(pauseMutex);
        pause = pauseOverride;
    }
    if (pause) {
        pause();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

void mrvSetRunPauseForTesting(std::function<void()> pause) {
    std::lock_guard lock(pauseMutex);
    pauseOverride = std::move(pause);
}
