/*
 * Exercises the loop through its public calls: which sources a mode serves, how a run ends, which
 * run a stop reaches and where handed-over work is executed. The tests run on one thread and so
 * share its loop; a source left registered would be seen by later tests using the same mode.
 * Timers set 10 or 30 seconds ahead are not meant to fire: they keep a mode from being empty, so
 * that a run ends for the reason under test.
 */
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::runloop::RunLoop;
using platform::runloop::RunResult;

namespace {

TEST(RunLoopTest, EmptyModeFinishesAtOnce) {
    auto& loop = RunLoop::current();
    auto id = loop.addTimer(RunLoop::Clock::now() + 10s, "other", [] {});
    EXPECT_EQ(loop.runInMode("private", 5s), RunResult::Finished);
    loop.remove(id);
}

TEST(RunLoopTest, ServesOnlyItsModeAndTimesOut) {
    auto& loop = RunLoop::current();
    int fd[2];
    ASSERT_EQ(::pipe(fd), 0);
    // The byte is never read, so the descriptor stays readable for the whole run and any serving
    // of "other" would show in `fired`.
    ASSERT_EQ(::write(fd[1], "x", 1), 1);
    int fired = 0;
    auto other = loop.addFdSource(fd[0], POLLIN, "other", [&](short) { ++fired; });
    // Without this timer "mine" would be empty and the run would return Finished instead of
    // TimedOut.
    auto keep = loop.addTimer(RunLoop::Clock::now() + 10s, "mine", [] {});
    auto start = RunLoop::Clock::now();
    EXPECT_EQ(loop.runInMode("mine", 0.1s), RunResult::TimedOut);
    EXPECT_GE(RunLoop::Clock::now() - start, 100ms);
    EXPECT_EQ(fired, 0);
    loop.remove(other);
    loop.remove(keep);
    ::close(fd[0]);
    ::close(fd[1]);
}

TEST(RunLoopTest, StopFromCallbackAndFromOtherThread) {
    auto& loop = RunLoop::current();
    bool fired = false;
    loop.addTimer(RunLoop::Clock::now() + 20ms, "m", [&] {
        fired = true;
        loop.stop();
    });
    // The 20 ms timer is gone once it has fired; this one keeps the mode occupied for the second
    // run too.
    auto keep = loop.addTimer(RunLoop::Clock::now() + 10s, "m", [] {});
    EXPECT_EQ(loop.runUntilStopped("m"), RunResult::Stopped);
    EXPECT_TRUE(fired);

    // The delay lets the run below begin first, since a stop with no run under way is lost.
    std::thread t([&] {
        std::this_thread::sleep_for(50ms);
        loop.stop();
    });
    EXPECT_EQ(loop.runInMode("m", 10s), RunResult::Stopped);
    t.join();
    loop.remove(keep);
}

// Waits for the loop the way the window layer's host does: it watches the loop's descriptors
// and timers, and the run serves them when the wait returns.
class PollingHost final : public RunLoop::Host {
public:
    explicit PollingHost(RunLoop& loop) : loop_(loop) { loop_.setHost(this); }
    // Clears the pointer held by the loop before this object goes away.
    ~PollingHost() override { loop_.setHost(nullptr); }
    void wait(RunLoop::Clock::time_point until) override {
        if (auto timer = loop_.nextTimer()) until = std::min(until, *timer);
        std::vector<pollfd> fds;
        for (const auto& w : loop_.watchedDescriptors()) fds.push_back(pollfd{w.fd, w.events, 0});
        // Rounding up matters: 0.4 ms left becomes 1, where truncation would give 0 and poll would
        // spin until the time came. The clamp turns a time already past into 0, because a negative
        // timeout makes poll wait without limit, and hands control back to the run after 50 ms at
        // the latest.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - RunLoop::Clock::now());
        ::poll(fds.data(), fds.size(),
               static_cast<int>(std::clamp<long long>(left.count(), 0, 50)));
    }
    // Nothing to update: wait() asks for the timer and the descriptors afresh each time.
    void sourcesChanged() override {}

private:
    RunLoop& loop_;
};

// A stop ends the run that was innermost when it was made: a run started after it (a modal run
// opened by the same callback) neither takes it nor swallows it.
TEST(RunLoopTest, StopEndsTheRunItWasAimedAt) {
    for (const bool hosted : {false, true}) {
        SCOPED_TRACE(hosted ? "with a host" : "without a host");
        auto& loop = RunLoop::current();
        std::optional<PollingHost> host;
        // Lives for one iteration, so the loop has no host again when the iteration ends.
        if (hosted) host.emplace(loop);
        auto keep = loop.addTimer(RunLoop::Clock::now() + 10s, "m", [] {});
        RunResult inner = RunResult::Finished;
        loop.addTimer(RunLoop::Clock::now() + 10ms, "m", [&] {
            // Only the outer run exists at this moment, so the stop is aimed at it. The inner run
            // still takes its full 0.1 s and times out, and the outer one then ends after about
            // 0.11 s, far below the 2 s checked.
            loop.stop();
            inner = loop.runInMode("m", 0.1s);
        });
        const auto start = RunLoop::Clock::now();
        EXPECT_EQ(loop.runInMode("m", 5s), RunResult::Stopped);
        EXPECT_LT(RunLoop::Clock::now() - start, 2s);
        EXPECT_EQ(inner, RunResult::TimedOut);

        // And a stop made inside the inner run ends that run only.
        loop.addTimer(RunLoop::Clock::now() + 10ms, "m", [&] {
            // Added from within the callback, so it fires while the inner run is innermost and
            // ends that one; the outer run continues to its 0.3 s limit.
            loop.addTimer(RunLoop::Clock::now() + 10ms, "m", [&] { loop.stop(); });
            inner = loop.runInMode("m", 5s);
        });
        EXPECT_EQ(loop.runInMode("m", 0.3s), RunResult::TimedOut);
        EXPECT_EQ(inner, RunResult::Stopped);
        loop.remove(keep);
    }
}

TEST(RunLoopTest, CallbackMayRemoveOtherSources) {
    auto& loop = RunLoop::current();
    int fd[2];
    ASSERT_EQ(::pipe(fd), 0);
    ASSERT_EQ(::write(fd[1], "x", 1), 1);
    RunLoop::SourceId a = 0, b = 0;
    int calls = 0;
    // Captures the ids by reference because they are known only after registration. Both sources
    // watch the same readable descriptor, so whichever is called first removes itself and the
    // other, which must then not be called.
    auto cb = [&](short) {
        ++calls;
        loop.remove(a);
        loop.remove(b);
    };
    a = loop.addFdSource(fd[0], POLLIN, "m", cb);
    b = loop.addFdSource(fd[0], POLLIN, "m", cb);
    EXPECT_EQ(loop.runInMode("m", 5s), RunResult::Finished);
    EXPECT_EQ(calls, 1);
    ::close(fd[0]);
    ::close(fd[1]);
}

TEST(RunLoopTest, HandedOverWorkIsServedByARunInAnyMode) {
    ASSERT_TRUE(RunLoop::isMainThread());
    auto& loop = RunLoop::main();
    EXPECT_EQ(&loop, &RunLoop::current());
    auto keep = loop.addTimer(RunLoop::Clock::now() + 10s, "private", [] {});
    int served = 0;
    std::thread worker([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        // Waiting for each closure means all 50 have run before the stop below is handed over.
        for (int i = 0; i < 50; ++i)
            platform::runloop::performOnMainThread([&] { ++served; }, true);
        platform::runloop::performOnMainThread([&] { loop.stop(); });
    });
    EXPECT_EQ(loop.runInMode("private", 20s), RunResult::Stopped);
    worker.join();
    EXPECT_EQ(served, 50);
    bool inline_ = false;
    // No run is under way here, so this returns only because the work is executed inline.
    platform::runloop::performOnMainThread([&] { inline_ = true; }, true);
    EXPECT_TRUE(inline_);
    loop.remove(keep);
}

// Several threads post while the main loop runs a nested (modal) run in a mode of its own: each
// closure runs once, on the main thread, whichever run serves it.
TEST(RunLoopTest, PerformFromSeveralThreadsReachesNestedRuns) {
    auto& loop = RunLoop::main();
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<int> runs(kThreads * kEach, 0);  // main thread only
    bool offMain = false;
    int nestedServed = 0;
    bool inNested = false;
    auto outer = loop.addTimer(RunLoop::Clock::now() + 30s, "outer", [] {});
    auto modal = loop.addTimer(RunLoop::Clock::now() + 30s, "modal", [] {});
    std::vector<std::thread> posters;
    auto enterNested = loop.addTimer(RunLoop::Clock::now(), "outer", [&] {
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    // The index is copied, as `i` moves on before the closure runs. Each closure
                    // has its own counter: thread 2 with i = 5 uses 405, and a lost or repeated
                    // closure leaves 0 or 2 there.
                    platform::runloop::performOnMainThread([&, index = t * kEach + i] {
                        offMain = offMain || !RunLoop::isMainThread();
                        ++runs[index];
                        if (inNested) ++nestedServed;
                    });
                }
            });
        }
        // Written and read on the main thread only, so it needs no lock.
        inNested = true;
        // The nested run ends once half of the work has been served inside it.
        std::function<void()> check = [&] {
            if (nestedServed >= kThreads * kEach / 2) {
                loop.stop();
                return;
            }
            loop.addTimer(RunLoop::Clock::now() + 1ms, "modal", check);
        };
        // Nothing has been served in the nested run yet, so this call just sets the first 1 ms
        // timer; later calls come from inside that run, where a stop reaches it and not the outer
        // one.
        check();
        EXPECT_EQ(loop.runInMode("modal", 20s), RunResult::Stopped);
        inNested = false;
        for (auto& p : posters) p.join();
        // Handed over after the joins, so the outer run is not told to stop while a poster still
        // has work to give.
        platform::runloop::performOnMainThread([&] { loop.stop(); });
    });
    EXPECT_EQ(loop.runInMode("outer", 20s), RunResult::Stopped);
    EXPECT_FALSE(offMain);
    EXPECT_GT(nestedServed, 0);
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; }));
    loop.remove(outer);
    loop.remove(modal);
    loop.remove(enterNested);
}

}  // namespace
