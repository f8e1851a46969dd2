#include "platform/spawn/ChildProcess.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::spawn::runCapturingOutput;

namespace {

TEST(ChildProcessTest, CapturesOutputAndExitStatus) {
    auto r =
        runCapturingOutput("/bin/sh", {"-c", "printf 'a\\nb'; echo err >&2; exit 3"}, 5s, 1024);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.output, "a\nb");
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(r.truncated);
}

TEST(ChildProcessTest, MissingProgramIsNotStarted) {
    auto r = runCapturingOutput("/nonexistent/tool", {}, 1s, 1024);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.spawnError, 0);
}

TEST(ChildProcessTest, BoundsWaitAndOutput) {
    // The endless writer gets a long wait: it must end by the output cap, not by a time-out
    // that a loaded machine can reach before the child has written anything.
    struct Case {
        const char* script;
        std::chrono::milliseconds wait;
        bool timedOut;
        bool truncated;
    } cases[] = {
        {"sleep 30", 300ms, true, false},                     // silent, never closes stdout
        {"echo x; exec 1>&-; sleep 30", 300ms, true, false},  // closes stdout but does not exit
        {"yes 0123456789", 20s, false, true},                 // endless output
    };
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        auto r = runCapturingOutput("/bin/sh", {"-c", c.script}, c.wait, 4096);
        // Only a hang is bounded here, never the scheduler's speed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 25s) << c.script;
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_EQ(r.timedOut, c.timedOut) << c.script;
        EXPECT_EQ(r.truncated, c.truncated) << c.script;
        EXPECT_LE(r.output.size(), 4096u) << c.script;
        EXPECT_EQ(r.exitStatus, -1) << c.script;
    }
}

}  // namespace
