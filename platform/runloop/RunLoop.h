// A per-thread run loop: file-descriptor sources and one-shot timers, each registered in one
// named mode; running the loop in a mode serves only that mode's sources.
//
// Sources and timers are added and removed on the loop's own thread; stop() may be called from
// any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::runloop {

inline const std::string kDefaultMode = "default";

enum class RunResult {
    Finished,  // the mode has no sources or timers
    Stopped,   // stop() was called during the run
    TimedOut,  // the time given to the run passed
};

class RunLoop {
public:
    using Clock = std::chrono::steady_clock;
    using SourceId = std::uint64_t;

    // The calling thread's loop, made at first use.
    static RunLoop& current();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Calls `ready(revents)` while `fd` is ready for `events` (poll(2) flags).
    SourceId addFdSource(int fd, short events, const std::string& mode,
                         std::function<void(short)> ready);
    void setFdEvents(SourceId id, short events);
    // Calls `fire()` once at `when`.
    SourceId addTimer(Clock::time_point when, const std::string& mode, std::function<void()> fire);
    // Unknown or already fired ids are ignored; safe inside a callback.
    void remove(SourceId id);

    // Serves the sources of `mode` until stopped, until the mode is empty, or for `seconds`.
    RunResult runInMode(const std::string& mode, std::chrono::duration<double> seconds);
    // Serves the sources of `mode` until stopped or until the mode is empty.
    RunResult runUntilStopped(const std::string& mode);
    // Makes the run under way return Stopped.
    void stop();

private:
    RunLoop();
    struct Source;
    RunResult run(const std::string& mode, const Clock::time_point* deadline);

    int wakeFd_ = -1;
    std::atomic<bool> stopRequested_{false};
    SourceId nextId_ = 1;
    std::map<SourceId, std::shared_ptr<Source>> sources_;
};

}  // namespace platform::runloop
