// Qt's event dispatcher doing the waiting for the main run loop (see Application.h).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>
#include <utility>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"

namespace platform::ui {

class Application::LoopHost final : public runloop::RunLoop::Host {
public:
    explicit LoopHost(runloop::RunLoop& loop);
    ~LoopHost() override;

    void wait(runloop::RunLoop::Clock::time_point until) override;
    void sourcesChanged() override;

private:
    using Key = std::pair<int, QSocketNotifier::Type>;
    void serve();

    runloop::RunLoop& loop_;
    // Parent of the notifiers and timers, so that ones retired inside their own callback are
    // deleted later and never leak.
    QObject owner_;
    std::map<Key, QSocketNotifier*> notifiers_;
    QTimer* timer_;
};

}  // namespace platform::ui
