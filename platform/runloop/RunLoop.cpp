/*
 * Serves descriptors, timers and work handed over by other threads, with one loop per thread built
 * on poll and an eventfd. Sources belong to a named mode and are served only while that mode is
 * the running one; runs nest through a stack of modes and a matching stack of stop flags. A pass
 * runs handed-over work, then due timers, and polls descriptors only if no timer was due. When a
 * host is set, it does the waiting between non-blocking passes. Stopping and handing over work
 * take a lock and write the eventfd; the source table has no lock and belongs to the loop's own
 * thread.
 */
#include "platform/runloop/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <thread>

namespace platform::runloop {

namespace {

std::thread::id gMainThread;
RunLoop* gMainLoop = nullptr;

// Static initialisation runs on the main thread, before any other thread can exist.
[[maybe_unused]] const bool kMainLoopRecorded = [] {
    // Touching current() here creates the main thread's loop. main() dereferences the pointer
    // unchecked, so it may be used only after this has run.
    gMainThread = std::this_thread::get_id();
    gMainLoop = &RunLoop::current();
    return true;
}();

int pollTimeoutUntil(RunLoop::Clock::time_point wakeAt, RunLoop::Clock::time_point now) {
    // A time of max() means nothing to wait for but descriptors, and -1 makes poll wait without
    // limit.
    if (wakeAt == RunLoop::Clock::time_point::max()) return -1;
    // Rounded up, so that 0.4 ms left becomes 1 rather than 0, which would spin until the time
    // came. The cap of 1 << 30 ms, about twelve days, fits an int; an earlier wake-up merely
    // starts another pass.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

// Descriptor sources use fd, events and ready; timers use when and fire. Held by shared_ptr so
// that a pass can keep a source alive while its own callback removes it.
struct RunLoop::Source {
    std::string mode;
    bool isTimer = false;
    int fd = -1;
    short events = 0;
    Clock::time_point when{};
    std::function<void(short)> ready;
    std::function<void()> fire;
};

RunLoop& RunLoop::current() {
    thread_local RunLoop loop;
    return loop;
}

RunLoop& RunLoop::main() { return *gMainLoop; }

bool RunLoop::isMainThread() { return std::this_thread::get_id() == gMainThread; }

// Non-blocking, so that draining an eventfd at zero does not hang the loop.
RunLoop::RunLoop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void RunLoop::setHost(Host* host) {
    host_ = host;
    changed();
}

void RunLoop::changed() {
    if (host_ != nullptr) host_->sourcesChanged();
}

RunLoop::SourceId RunLoop::addFdSource(int fd, short events, const std::string& mode,
                                       std::function<void(short)> ready) {
    auto s = std::make_shared<Source>();
    s->mode = mode;
    s->fd = fd;
    s->events = events;
    s->ready = std::move(ready);
    sources_[nextId_] = std::move(s);
    changed();
    return nextId_++;
}

void RunLoop::setFdEvents(SourceId id, short events) {
    auto it = sources_.find(id);
    // An unknown id or an unchanged mask does not disturb the host.
    if (it == sources_.end() || it->second->events == events) return;
    it->second->events = events;
    changed();
}

RunLoop::SourceId RunLoop::addTimer(Clock::time_point when, const std::string& mode,
                                    std::function<void()> fire) {
    auto s = std::make_shared<Source>();
    s->mode = mode;
    s->isTimer = true;
    // Fires once: servePass() removes the timer before calling it, so a repeating one must be
    // added again. A time already past is due in the next pass.
    s->when = when;
    s->fire = std::move(fire);
    sources_[nextId_] = std::move(s);
    changed();
    return nextId_++;
}

void RunLoop::remove(SourceId id) {
    if (sources_.erase(id) != 0) changed();
}

void RunLoop::stop() {
    {
        std::lock_guard lock(stopMutex_);
        if (stopsRequested_.empty()) return;
        // Marks only the innermost run; outer runs go on. The eventfd keeps its count, so a stop
        // that arrives just before poll still ends the wait.
        stopsRequested_.back() = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void RunLoop::perform(std::function<void()> work) {
    {
        std::lock_guard lock(performMutex_);
        performed_.push_back(std::move(work));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void RunLoop::runPerformed() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(performMutex_);
        // Swapped out so that work runs without the lock and may itself call perform(); what it
        // adds waits for a later batch.
        batch.swap(performed_);
    }
    for (auto& work : batch) work();
}

const std::string& RunLoop::runningMode() const {
    // Outside a run the default mode counts, so a host can serve that mode's sources between runs.
    return runningModes_.empty() ? kDefaultMode : runningModes_.back();
}

std::vector<RunLoop::FdWatch> RunLoop::watchedDescriptors() const {
    // The wake descriptor comes along in each mode, so that a host watching this list notices
    // stop() and perform().
    std::vector<FdWatch> watched{{wakeFd_, POLLIN}};
    const auto& mode = runningMode();
    for (const auto& [id, s] : sources_) {
        if (!s->isTimer && s->mode == mode) watched.push_back({s->fd, s->events});
    }
    return watched;
}

std::optional<RunLoop::Clock::time_point> RunLoop::nextTimer() const {
    std::optional<Clock::time_point> next;
    const auto& mode = runningMode();
    for (const auto& [id, s] : sources_) {
        if (s->isTimer && s->mode == mode && (!next || s->when < *next)) next = s->when;
    }
    return next;
}

void RunLoop::serveReady() { servePass(nullptr, false); }

RunResult RunLoop::runInMode(const std::string& mode, std::chrono::duration<double> seconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds);
    return run(mode, &deadline);
}

RunResult RunLoop::runUntilStopped(const std::string& mode) { return run(mode, nullptr); }

bool RunLoop::takeStop() {
    std::lock_guard lock(stopMutex_);
    const bool requested = stopsRequested_.back();
    // Reading clears the flag. Needs a run in progress, since the stack must not be empty.
    stopsRequested_.back() = false;
    return requested;
}

RunResult RunLoop::run(const std::string& mode, const Clock::time_point* deadline) {
    {
        std::lock_guard lock(stopMutex_);
        stopsRequested_.push_back(false);
    }
    runningModes_.push_back(mode);
    // The mode has changed, so the host must ask again for descriptors and timers; the same holds
    // after the run.
    changed();
    RunResult result = RunResult::Finished;
    if (host_ != nullptr) {
        result = runWithHost(deadline);
    } else {
        for (;;) {
            if (takeStop()) {
                result = RunResult::Stopped;
                break;
            }
            // Checked before the pass: a run of zero seconds returns TimedOut without serving
            // anything here, whereas runWithHost() serves one pass first.
            if (deadline != nullptr && Clock::now() >= *deadline) {
                result = RunResult::TimedOut;
                break;
            }
            // False means that the mode has no sources left or that poll failed; the run then ends
            // as Finished.
            if (!servePass(deadline, true)) break;
        }
    }
    runningModes_.pop_back();
    {
        std::lock_guard lock(stopMutex_);
        stopsRequested_.pop_back();
    }
    changed();
    return result;
}

RunResult RunLoop::runWithHost(const Clock::time_point* deadline) {
    // Unlike the loop without a host, this one does not end when the mode has no sources; it waits
    // for a stop, the deadline or the host's removal.
    for (;;) {
        servePass(nullptr, false);
        if (takeStop()) return RunResult::Stopped;
        if (deadline != nullptr && Clock::now() >= *deadline) return RunResult::TimedOut;
        // The host may be cleared by work served in the pass (its application went away).
        if (host_ == nullptr) return RunResult::Finished;
        host_->wait(deadline != nullptr ? *deadline : Clock::time_point::max());
    }
}

bool RunLoop::servePass(const Clock::time_point* deadline, bool wait) {
    runPerformed();
    const auto& mode = runningMode();
    const auto now = Clock::now();
    // The wake descriptor takes slot 0, so polled[i] belongs to fds[i + 1].
    std::vector<pollfd> fds{pollfd{wakeFd_, POLLIN, 0}};
    std::vector<std::pair<SourceId, std::shared_ptr<Source>>> polled;
    std::vector<std::pair<SourceId, std::shared_ptr<Source>>> due;
    Clock::time_point wakeAt = deadline != nullptr ? *deadline : Clock::time_point::max();
    bool any = false;
    for (const auto& [id, s] : sources_) {
        if (s->mode != mode) continue;
        any = true;
        if (s->isTimer) {
            if (s->when <= now) due.emplace_back(id, s);
            wakeAt = std::min(wakeAt, s->when);
        } else {
            fds.push_back(pollfd{s->fd, s->events, 0});
            polled.emplace_back(id, s);
        }
    }
    if (!any && wait) return false;

    for (auto& [id, s] : due) {
        // Erased before firing, so the callback can add a new timer or run a nested loop without
        // this one firing again.
        if (sources_.erase(id) == 0) continue;  // removed by an earlier callback
        changed();
        s->fire();
    }
    // Returning without polling lets the run check its stop flag and deadline right after the
    // timers; descriptors get their turn in the next pass.
    if (!due.empty()) return true;

    const int timeoutMs = wait ? pollTimeoutUntil(wakeAt, now) : 0;
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    // A signal that interrupts poll counts as an ordinary pass; other errors end a run.
    if (n < 0) return errno == EINTR;
    if (fds[0].revents != 0) {
        std::uint64_t v;
        [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
        // Runs after the counter is reset, so work handed over from now on raises it again and is
        // not missed.
        runPerformed();
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
        const short rev = fds[i + 1].revents;
        if (rev == 0) continue;
        auto& [id, s] = polled[i];
        // An earlier callback, or a run nested in it, may have removed the source after the poll.
        if (sources_.find(id) == sources_.end()) continue;  // removed meanwhile
        s->ready(rev);
    }
    return true;
}

void performOnMainThread(std::function<void()> work, bool wait) {
    if (!wait) {
        RunLoop::main().perform(std::move(work));
        return;
    }
    // Queueing and then waiting on the main thread would block the very loop that has to run the
    // work.
    if (RunLoop::isMainThread()) {
        work();
        return;
    }
    std::packaged_task<void()> task(std::move(work));
    auto done = task.get_future();
    // Captured by reference because std::function needs a copyable callable and a packaged_task
    // can only be moved; the task stays in place while this thread waits.
    RunLoop::main().perform([&task] { task(); });
    // Blocks until the main loop has run the work, and rethrows an exception the work has thrown.
    done.get();
}

}  // namespace platform::runloop
