#include "platform/ui/window/LoopHost.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <set>

namespace platform::ui {

using runloop::RunLoop;

Application::LoopHost::LoopHost(RunLoop& loop) : loop_(loop), timer_(new QTimer(&owner_)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] { serve(); });
    loop_.setHost(this);
}

Application::LoopHost::~LoopHost() { loop_.setHost(nullptr); }

// Like a nested run of the loop, a source served here may itself wait for events (a Qt dialog's
// exec, a modal run), and the sources are served again from inside it.
void Application::LoopHost::serve() { loop_.serveReady(); }

void Application::LoopHost::sourcesChanged() {
    std::set<Key> wanted;
    for (const auto& watch : loop_.watchedDescriptors()) {
        if ((watch.events & POLLIN) != 0) wanted.emplace(watch.fd, QSocketNotifier::Read);
        if ((watch.events & POLLOUT) != 0) wanted.emplace(watch.fd, QSocketNotifier::Write);
    }
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        if (wanted.count(it->first) != 0) {
            ++it;
            continue;
        }
        // May be the notifier whose signal is being delivered: retire it, delete it later.
        it->second->setEnabled(false);
        it->second->deleteLater();
        it = notifiers_.erase(it);
    }
    for (const auto& key : wanted) {
        if (notifiers_.count(key) != 0) continue;
        auto* notifier = new QSocketNotifier(key.first, key.second, &owner_);
        QObject::connect(notifier, &QSocketNotifier::activated, [this] { serve(); });
        notifiers_.emplace(key, notifier);
    }
    if (auto next = loop_.nextTimer()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - RunLoop::Clock::now());
        timer_->start(static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30)));
    } else {
        timer_->stop();
    }
}

void Application::LoopHost::wait(RunLoop::Clock::time_point until) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (until != RunLoop::Clock::time_point::max()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - RunLoop::Clock::now());
        deadline.start(static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30)));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace platform::ui
