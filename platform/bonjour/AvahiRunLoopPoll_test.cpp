/*
 * Tests the AvahiPoll function table filled by initRunLoopPoll by calling it as Avahi would:
 * watches on a pipe and time-outs a few milliseconds ahead. The callbacks cannot capture, so their
 * results come back through the user pointer. Nothing fires until runFor runs the current thread's
 * loop in its default mode, so each case arms something, runs the loop briefly and then checks the
 * counts.
 */
#include "platform/bonjour/AvahiRunLoopPoll.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace {

using platform::runloop::RunLoop;

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

// Gives an absolute wall-clock time, the form Avahi's time-outs take. The carry into seconds must
// precede the modulo: 995000 us plus 10 ms is 1005000, which becomes one more second and 5000 us.
timeval inMs(int ms) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tv.tv_usec += ms * 1000;
    tv.tv_sec += tv.tv_usec / 1000000;
    tv.tv_usec %= 1000000;
    return tv;
}

void runFor(int ms) {
    RunLoop::current().runInMode(platform::runloop::kDefaultMode, std::chrono::milliseconds(ms));
}

TEST(AvahiRunLoopPoll, WatchReportsReadinessAndMayFreeItselfInItsCallback) {
    AvahiPoll api{};
    platform::bonjour::initRunLoopPoll(api, RunLoop::current());
    Pipe p;
    struct State {
        const AvahiPoll* api;
        int calls = 0;
        AvahiWatchEvent seen{};
    } state{&api};
    AvahiWatch* w = api.watch_new(
        &api, p.fds[0], AVAHI_WATCH_IN,
        [](AvahiWatch* watch, int fd, AvahiWatchEvent event, void* user) {
            auto* s = static_cast<State*>(user);
            ++s->calls;
            s->seen = s->api->watch_get_events(watch);
            EXPECT_EQ(event, s->seen);
            char c;
            EXPECT_EQ(::read(fd, &c, 1), 1);
            s->api->watch_free(watch);  // allowed inside the callback
        },
        &state);
    ASSERT_NE(w, nullptr);
    // The pipe is still empty, so a call here would mean the watch fires without readiness.
    runFor(20);
    EXPECT_EQ(state.calls, 0);
    ASSERT_EQ(::write(p.fds[1], "x", 1), 1);
    // The callback reads one byte, so the second keeps the pipe readable; only the freed watch
    // keeps the count at 1.
    ASSERT_EQ(::write(p.fds[1], "y", 1), 1);
    runFor(50);
    EXPECT_EQ(state.calls, 1);  // freed after the first
    EXPECT_EQ(state.seen, AVAHI_WATCH_IN);
}

TEST(AvahiRunLoopPoll, WatchUpdateChangesTheEventsWaitedFor) {
    AvahiPoll api{};
    platform::bonjour::initRunLoopPoll(api, RunLoop::current());
    Pipe p;
    int calls = 0;
    AvahiWatch* w = api.watch_new(
        &api, p.fds[1], AvahiWatchEvent(0),
        [](AvahiWatch*, int, AvahiWatchEvent, void* user) { ++*static_cast<int*>(user); }, &calls);
    // The write end is already writable, but an event mask of 0 waits for nothing.
    runFor(20);
    EXPECT_EQ(calls, 0);
    api.watch_update(w, AVAHI_WATCH_OUT);  // a pipe's write end is writable at once
    runFor(20);
    // The callback does not fill the pipe, so it stays writable and may be reported more than
    // once.
    EXPECT_GT(calls, 0);
    api.watch_free(w);
}

TEST(AvahiRunLoopPoll, TimeoutsFireOnceAndCanBeRearmedDisabledAndFreed) {
    AvahiPoll api{};
    platform::bonjour::initRunLoopPoll(api, RunLoop::current());
    struct State {
        const AvahiPoll* api;
        int fired = 0;
        bool rearm = true;
    } state{&api};
    const timeval soon = inMs(10);
    AvahiTimeout* t = api.timeout_new(
        &api, &soon,
        [](AvahiTimeout* timeout, void* user) {
            auto* s = static_cast<State*>(user);
            ++s->fired;
            if (s->rearm) {
                s->rearm = false;
                const timeval again = inMs(10);
                s->api->timeout_update(timeout, &again);  // re-armed from its own callback
            }
        },
        &state);
    // Leaves ample room for both firings, the first at 10 ms and the re-armed one about 10 ms
    // after it.
    runFor(100);
    EXPECT_EQ(state.fired, 2);

    const timeval later = inMs(10);
    api.timeout_update(t, &later);
    api.timeout_update(t, nullptr);  // disabled before it fires
    runFor(50);
    EXPECT_EQ(state.fired, 2);

    AvahiTimeout* disabled = api.timeout_new(
        &api, nullptr, [](AvahiTimeout*, void* user) { ++static_cast<State*>(user)->fired; },
        &state);
    const timeval armed = inMs(10);
    api.timeout_update(disabled, &armed);
    api.timeout_free(disabled);  // freed while armed: never fires
    runFor(50);
    EXPECT_EQ(state.fired, 2);
    api.timeout_free(t);
}

}  // namespace
