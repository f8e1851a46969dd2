/*
 * Exercises the three ways of starting a child against real programs such as /bin/sh, so it needs
 * a POSIX system. The scripts are chosen so that each outcome (exit code, time-out, output cap,
 * failed start) shows in the result fields. Time limits are wide where they only guard against a
 * hang and tight where returning early is the point.
 */
#include "platform/spawn/ChildProcess.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using platform::spawn::runCapturingOutput;

namespace {

// The doubled backslash reaches the shell as \n, which printf turns into a line break. "err" goes
// to the inherited standard error and so must not appear in the output.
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
    // The silent child runs out of time while its output is being read, the second one while its
    // exit is awaited, so both places that enforce the deadline are reached. The endless writer is
    // stopped as soon as more than 4096 bytes arrive. None of them exits by itself, hence the exit
    // status of -1.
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

namespace {

// After -c and the script, sh takes the next argument as $0, here the output path, and the rest as
// "$@". printf repeats its format for each of them, giving "a b|$(touch x)|;|"; had a shell parsed
// the arguments on the way, the blank, the substitution or the semicolon would have changed that.
// The script sleeps 300 ms first, so a return within 250 ms cannot have included the child's run.
TEST(ChildProcessTest, StartsWithoutWaitingAndPassesArgumentsAsTheyAre) {
    char pattern[] = "/tmp/spawn_test.XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string out = folder + "/args";
    const auto start = std::chrono::steady_clock::now();
    auto r = platform::spawn::startWithoutWaiting(
        "/bin/sh", {"-c", "sleep 0.3; printf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"",
                    out, "a b", "$(touch x)", ";"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);  // did not wait for the child
    ASSERT_TRUE(r.started);
    std::string text;
    // Waits up to about 5 s for the file. The script writes under another name and renames it, so
    // once the file can be opened its text is complete.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            char buffer[256] = {};
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, f));
            std::fclose(f);
        }
    }
    EXPECT_EQ(text, "a b|$(touch x)|;|");
    std::filesystem::remove_all(folder);

    auto missing = platform::spawn::startWithoutWaiting("/nonexistent/tool", {});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.spawnError, 0);
}

TEST(ChildProcessTest, KeptChildTalksOverItsSocket) {
    // The child echoes one line back on descriptor 5 and exits with 3.
    auto child = platform::spawn::startKeepingSocket(
        "/bin/sh", {"-c", "read line <&5; printf '%s!' \"$line\" >&5; exit 3"}, 5);
    ASSERT_TRUE(child.started);
    ASSERT_EQ(::write(child.socket, "ping\n", 5), 5);
    char buffer[16] = {};
    std::size_t got = 0;
    // A stream socket may deliver the five bytes in pieces. The buffer starts zeroed and its last
    // byte is never read into, so it stays a terminated string.
    while (got < 5) {
        const ssize_t n = ::read(child.socket, buffer + got, sizeof(buffer) - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    EXPECT_STREQ(buffer, "ping!");
    EXPECT_EQ(platform::spawn::waitForKeptChild(child.pid, 10s), 3);
    ::close(child.socket);

    // This child sleeps far longer than the 100 ms allowed, so the wait has to kill it; returning
    // within 5 s shows that the 30 s were not sat out.
    auto slow = platform::spawn::startKeepingSocket("/bin/sleep", {"30"}, 3);
    ASSERT_TRUE(slow.started);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::spawn::waitForKeptChild(slow.pid, 100ms), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::close(slow.socket);
    EXPECT_FALSE(platform::spawn::startKeepingSocket("/nonexistent/tool", {}, 3).started);
}

}  // namespace
