#include "platform/ui/window/HostedLoopPump.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"

namespace platform::ui {

namespace {
// Often enough for network replies, seldom enough to cost nothing while the dialog idles.
constexpr int kPumpIntervalMs = 20;
}  // namespace

HostedLoopPump::HostedLoopPump() {
    if (Application::exists() || QCoreApplication::instance() == nullptr) return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kPumpIntervalMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [] {
        // A run whose time is already up serves nothing: give it a millisecond.
        runloop::RunLoop::current().runInMode(runloop::kDefaultMode, std::chrono::milliseconds(1));
    });
}

HostedLoopPump::~HostedLoopPump() = default;

void HostedLoopPump::start() {
    if (timer_ && !timer_->isActive()) timer_->start();
}

void HostedLoopPump::stop() {
    if (timer_) timer_->stop();
}

bool HostedLoopPump::pumping() const { return timer_ && timer_->isActive(); }

}  // namespace platform::ui
