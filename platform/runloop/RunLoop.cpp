#include "platform/runloop/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform::runloop {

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

RunLoop::RunLoop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

RunLoop::SourceId RunLoop::addFdSource(int fd, short events, const std::string& mode,
                                       std::function<void(short)> ready) {
    auto s = std::make_shared<Source>();
    s->mode = mode;
    s->fd = fd;
    s->events = events;
    s->ready = std::move(ready);
    sources_[nextId_] = std::move(s);
    return nextId_++;
}

void RunLoop::setFdEvents(SourceId id, short events) {
    auto it = sources_.find(id);
    if (it != sources_.end()) it->second->events = events;
}

RunLoop::SourceId RunLoop::addTimer(Clock::time_point when, const std::string& mode,
                                    std::function<void()> fire) {
    auto s = std::make_shared<Source>();
    s->mode = mode;
    s->isTimer = true;
    s->when = when;
    s->fire = std::move(fire);
    sources_[nextId_] = std::move(s);
    return nextId_++;
}

void RunLoop::remove(SourceId id) { sources_.erase(id); }

void RunLoop::stop() {
    stopRequested_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

RunResult RunLoop::runInMode(const std::string& mode, std::chrono::duration<double> seconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds);
    return run(mode, &deadline);
}

RunResult RunLoop::runUntilStopped(const std::string& mode) { return run(mode, nullptr); }

RunResult RunLoop::run(const std::string& mode, const Clock::time_point* deadline) {
    stopRequested_ = false;
    std::vector<pollfd> fds;
    std::vector<std::pair<SourceId, std::shared_ptr<Source>>> polled;
    for (;;) {
        if (stopRequested_.exchange(false)) return RunResult::Stopped;
        const auto now = Clock::now();
        if (deadline != nullptr && now >= *deadline) return RunResult::TimedOut;

        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        polled.clear();
        std::vector<std::pair<SourceId, std::shared_ptr<Source>>> due;
        Clock::time_point wakeAt = deadline != nullptr ? *deadline : Clock::time_point::max();
        bool any = false;
        for (const auto& [id, s] : sources_) {
            if (s->mode != mode) continue;
            any = true;
            if (s->isTimer) {
                if (s->when <= now) due.emplace_back(id, s);
                if (s->when < wakeAt) wakeAt = s->when;
            } else {
                fds.push_back(pollfd{s->fd, s->events, 0});
                polled.emplace_back(id, s);
            }
        }
        if (!any) return RunResult::Finished;

        for (auto& [id, s] : due) {
            if (sources_.erase(id) == 0) continue;  // removed by an earlier callback
            s->fire();
        }
        if (!due.empty()) continue;

        int timeoutMs = -1;
        if (wakeAt != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            timeoutMs = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            return RunResult::Finished;
        }
        if (fds[0].revents != 0) {
            std::uint64_t v;
            [[maybe_unused]] auto r = ::read(wakeFd_, &v, sizeof v);
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            const short rev = fds[i + 1].revents;
            if (rev == 0) continue;
            auto& [id, s] = polled[i];
            if (sources_.find(id) == sources_.end()) continue;  // removed meanwhile
            s->ready(rev);
        }
    }
}

}  // namespace platform::runloop
