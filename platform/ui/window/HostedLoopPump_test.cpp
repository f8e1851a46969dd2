// A copy of the layer without its application (as in a module inside a host): the pump serves
// the run loop from Qt's event loop, and only while started.
#include "platform/ui/window/HostedLoopPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "platform/runloop/RunLoop.h"

namespace {

using platform::runloop::RunLoop;

void spinQt(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(HostedLoopPump, ServesTheLoopFromQtOnlyWhileStarted) {
    int argc = 1;
    char name[] = "pump";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    int fired = 0;
    auto addTimer = [&] {
        RunLoop::current().addTimer(RunLoop::Clock::now(), platform::runloop::kDefaultMode,
                                    [&] { ++fired; });
    };
    platform::ui::HostedLoopPump pump;
    addTimer();
    spinQt(std::chrono::milliseconds(100));
    EXPECT_EQ(fired, 0);
    pump.start();
    EXPECT_TRUE(pump.pumping());
    spinQt(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 1);
    pump.stop();
    addTimer();
    spinQt(std::chrono::milliseconds(100));
    EXPECT_EQ(fired, 1);
}

}  // namespace
