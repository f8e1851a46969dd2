// A per-thread run loop: file-descriptor sources and one-shot timers, each registered in one
// named mode; running the loop in a mode serves only that mode's sources.
//
// Sources and timers are added and removed on the loop's own thread; stop() and perform() may be
// called from any thread. Work handed over with perform() is served by every run of the loop,
// whatever its mode.
//
// A loop may have a host: another event loop (the window layer's) that does the waiting for it.
// While a host is set, a run waits through the host, the host watches the sources of the running
// mode and calls serveReady() when one may be ready, and an empty mode does not end a run (the
// host's own events are a source).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    // The loop of the process's main thread.
    static RunLoop& main();
    static bool isMainThread();

    // Waits for the loop in its place; set and cleared on the loop's own thread.
    class Host {
    public:
        virtual ~Host() = default;
        // Serves the host's events until woken by one of them or by a watched source, or until
        // `until`.
        virtual void wait(Clock::time_point until) = 0;
        // The sources of the running mode, or the mode itself, changed.
        virtual void sourcesChanged() = 0;
    };
    void setHost(Host* host);

    struct FdWatch {
        int fd;
        short events;
    };
    // What the host watches: the loop's wake-up descriptor first, then the running mode's
    // descriptor sources.
    std::vector<FdWatch> watchedDescriptors() const;
    // The running mode's earliest timer.
    std::optional<Clock::time_point> nextTimer() const;
    // The innermost run's mode; the default mode outside any run.
    const std::string& runningMode() const;
    // Without waiting: takes handed-over work, fires the running mode's due timers and serves
    // its ready descriptors.
    void serveReady();

    // Hands `work` to the loop's thread; any thread.
    void perform(std::function<void()> work);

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
    // Makes the innermost run under way return Stopped; a run started after the call (nested
    // in it) is not affected. Without a run under way it does nothing.
    void stop();

private:
    RunLoop();
    struct Source;
    RunResult run(const std::string& mode, const Clock::time_point* deadline);
    RunResult runWithHost(const Clock::time_point* deadline);
    // One pass over the running mode: handed-over work, due timers, then the ready descriptors,
    // waiting for one (up to `deadline` or the next timer) when `wait`. False when the mode has
    // nothing to serve.
    bool servePass(const Clock::time_point* deadline, bool wait);
    void runPerformed();
    void changed();
    // Whether a stop was aimed at the innermost run; clears it.
    bool takeStop();

    int wakeFd_ = -1;
    Host* host_ = nullptr;
    std::vector<std::string> runningModes_;
    std::mutex performMutex_;
    std::vector<std::function<void()>> performed_;
    // One flag per run under way, innermost last: a stop belongs to the run it was aimed at.
    std::mutex stopMutex_;
    std::vector<bool> stopsRequested_;
    SourceId nextId_ = 1;
    std::map<SourceId, std::shared_ptr<Source>> sources_;
};

// Runs `work` on the main thread's loop. With `wait`, returns once it has run; on the main thread
// that is at once, inline.
void performOnMainThread(std::function<void()> work, bool wait = false);

}  // namespace platform::runloop
