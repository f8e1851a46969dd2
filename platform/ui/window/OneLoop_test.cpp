// Qt's events, the run loop's sources and work handed over from other threads share the main
// thread, whichever kind of run is innermost.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace std::chrono_literals;
using platform::runloop::performOnMainThread;
using platform::runloop::RunLoop;
using platform::ui::Application;

enum class RunKind { QtDialogExec, PlatformRunInMode, ApplicationModal };
enum class SourceKind { Descriptor, QtTimer, WorkerPerform, WorkerBlockingPerforms };

struct LoopCase {
    RunKind run;
    SourceKind source;
};

// Differs from the default mode, so these cases show that Qt timers and handed-over work, which
// name no mode, are served in a private one too.
const char* kPrivateMode = "one-loop-test";

class OneLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(OneLoop, SourceIsServedInsideTheRun) {
    const auto [runKind, sourceKind] = GetParam();
    auto& app = Application::sharedApplication();
    auto& loop = RunLoop::main();
    QDialog window;
    window.setWindowTitle("One loop");
    const std::string mode =
        runKind == RunKind::PlatformRunInMode ? kPrivateMode : platform::runloop::kDefaultMode;

    bool fired = false;
    // Ends whichever run is innermost in its own way. The codes 7 and 1 and the Stopped result are
    // checked after the run, which tells this ending from a closed window or the 20 second limit.
    auto fire = [&] {
        fired = true;
        switch (runKind) {
            case RunKind::QtDialogExec:
                window.done(7);
                break;
            case RunKind::PlatformRunInMode:
                loop.stop();
                break;
            case RunKind::ApplicationModal:
                app.stopModalWithCode(1);
                break;
        }
    };

    int fds[2] = {-1, -1};
    RunLoop::SourceId descriptor = 0;
    std::thread worker;
    std::atomic<int> performed{0};
    // Armed once the run has begun, so that the run itself serves the source.
    QTimer::singleShot(0, [&] {
        switch (sourceKind) {
            case SourceKind::Descriptor:
                ASSERT_EQ(::pipe(fds), 0);
                // The handler captures the id by reference, because it is assigned only when
                // addFdSource returns.
                descriptor = loop.addFdSource(fds[0], POLLIN, mode, [&](short) {
                    char byte;
                    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
                    // The source is removed before the run ends, so the loop no longer watches the
                    // descriptor when the test closes it.
                    loop.remove(descriptor);
                    fire();
                });
                ASSERT_EQ(::write(fds[1], "x", 1), 1);
                break;
            case SourceKind::QtTimer:
                QTimer::singleShot(5, fire);
                break;
            case SourceKind::WorkerPerform:
                worker = std::thread([&] { performOnMainThread(fire); });
                break;
            case SourceKind::WorkerBlockingPerforms:
                worker = std::thread([&] {
                    // With true the worker waits for each call to finish, so all 100 have run
                    // before the last hand-off ends the run.
                    for (int i = 0; i < 100; ++i) performOnMainThread([&] { ++performed; }, true);
                    performOnMainThread(fire);
                });
                break;
        }
    });

    switch (runKind) {
        case RunKind::QtDialogExec:
            EXPECT_EQ(window.exec(), 7);
            break;
        case RunKind::PlatformRunInMode:
            EXPECT_EQ(loop.runInMode(mode, 20s), platform::runloop::RunResult::Stopped);
            break;
        case RunKind::ApplicationModal:
            EXPECT_EQ(app.runModalForWindow(window), 1);
            break;
    }
    // Joined only after the run: the blocking calls need the main thread to serve them, so joining
    // earlier would deadlock. Cases without a worker leave the thread unjoinable.
    if (worker.joinable()) worker.join();
    EXPECT_TRUE(fired);
    if (sourceKind == SourceKind::WorkerBlockingPerforms) {
        EXPECT_EQ(performed.load(), 100);
    }
    // Only the descriptor case opens the pipe; in the others both entries are still -1.
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

// Pairs each kind of run with each kind of source: 3 by 4 gives 12 cases.
std::vector<LoopCase> allCases() {
    std::vector<LoopCase> cases;
    for (auto run :
         {RunKind::QtDialogExec, RunKind::PlatformRunInMode, RunKind::ApplicationModal}) {
        for (auto source : {SourceKind::Descriptor, SourceKind::QtTimer, SourceKind::WorkerPerform,
                            SourceKind::WorkerBlockingPerforms}) {
            cases.push_back({run, source});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RunsBySources, OneLoop, ::testing::ValuesIn(allCases()));

TEST(OneLoopModal, EndsWithTheCodeHandedOverOrWithAbort) {
    auto& app = Application::sharedApplication();
    QDialog window;
    // The worker may call before or after the run has begun; the code 1 is expected either way.
    std::thread worker([&] { app.stopModalWithCode(1); });
    EXPECT_EQ(app.runModalForWindow(window), 1);
    worker.join();

    QTimer::singleShot(0, [&] { app.abortModal(); });
    EXPECT_EQ(app.runModalForWindow(window), platform::ui::ModalResponseAbort);

    // Closing the window counts as an abort, and no modal window may be left behind.
    QTimer::singleShot(0, [&] { window.close(); });
    EXPECT_EQ(app.runModalForWindow(window), platform::ui::ModalResponseAbort);
    EXPECT_EQ(app.modalWindow(), nullptr);
}

// No loop is running here, so waiting for one to serve the call would never end; the work has to
// be done before the call returns.
TEST(OneLoopModal, BlockingHandOffOnTheMainThreadRunsInline) {
    bool ran = false;
    performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);
}

}  // namespace
