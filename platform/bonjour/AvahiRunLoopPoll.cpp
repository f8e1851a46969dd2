/*
 * Implements Avahi's poll interface on a run loop: watches become descriptor sources and time-outs
 * become timers that fire once, so Avahi's callbacks run from that loop. Avahi only declares the
 * watch and time-out types and leaves their contents to the provider, which is why they are
 * defined at global scope. The table must be filled before a client is created with it, and the
 * loop must outlive each watch and time-out, as they hold plain pointers to it.
 */
#include "platform/bonjour/AvahiRunLoopPoll.h"

#include <sys/time.h>

#include <chrono>

struct AvahiWatch {
    platform::runloop::RunLoop* loop;
    int fd;
    AvahiWatchEvent events;
    AvahiWatchEvent revents;
    AvahiWatchCallback callback;
    void* userdata;
    platform::runloop::RunLoop::SourceId id;
};

struct AvahiTimeout {
    platform::runloop::RunLoop* loop;
    AvahiTimeoutCallback callback;
    void* userdata;
    platform::runloop::RunLoop::SourceId id;  // 0: not armed
};

namespace platform::bonjour {
namespace {

using runloop::RunLoop;

RunLoop* loopOf(const AvahiPoll* api) { return static_cast<RunLoop*>(api->userdata); }

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events,
                     AvahiWatchCallback callback, void* userdata) {
    auto* w = new AvahiWatch{loopOf(api), fd, events, AvahiWatchEvent(0), callback, userdata, 0};
    // The watch is allocated first because the handler needs its address. The plain casts work
    // because Avahi's event bits have the same values as those of poll().
    w->id = w->loop->addFdSource(fd, static_cast<short>(events), runloop::kDefaultMode,
                                 [w](short revents) {
                                     // The callback may free the watch: touch nothing after.
                                     w->revents = static_cast<AvahiWatchEvent>(revents);
                                     w->callback(w, w->fd, w->revents, w->userdata);
                                 });
    return w;
}
void watchUpdate(AvahiWatch* w, AvahiWatchEvent events) {
    w->events = events;
    w->loop->setFdEvents(w->id, static_cast<short>(events));
}
// Answers what last happened on the descriptor, not what is being waited for.
AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->revents; }
void watchFree(AvahiWatch* w) {
    w->loop->remove(w->id);
    delete w;
}

// Replaces any earlier timer; a null time just disarms.
void timeoutArm(AvahiTimeout* t, const timeval* tv) {
    if (t->id != 0) t->loop->remove(t->id);
    t->id = 0;
    if (tv == nullptr) return;
    timeval now{};
    gettimeofday(&now, nullptr);
    // Avahi gives a wall-clock time, so the distance from now is carried over to the loop's own
    // clock. For 12.1 s at 11.9 s this is 1000000 - 800000 = 200000 microseconds; a time already
    // past counts as 0 and fires as soon as the loop can.
    const long long deltaUs =
        (static_cast<long long>(tv->tv_sec) - now.tv_sec) * 1000000LL + (tv->tv_usec - now.tv_usec);
    const auto when = RunLoop::Clock::now() + std::chrono::microseconds(deltaUs > 0 ? deltaUs : 0);
    t->id = t->loop->addTimer(when, runloop::kDefaultMode, [t] {
        t->id = 0;  // fired; the callback may free or re-arm it
        t->callback(t, t->userdata);
    });
}
AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout{loopOf(api), callback, userdata, 0};
    timeoutArm(t, tv);
    return t;
}
void timeoutUpdate(AvahiTimeout* t, const timeval* tv) { timeoutArm(t, tv); }
void timeoutFree(AvahiTimeout* t) {
    if (t->id != 0) t->loop->remove(t->id);
    delete t;
}

}  // namespace

void initRunLoopPoll(AvahiPoll& api, runloop::RunLoop& loop) {
    api.userdata = &loop;
    api.watch_new = watchNew;
    api.watch_update = watchUpdate;
    api.watch_get_events = watchGetEvents;
    api.watch_free = watchFree;
    api.timeout_new = timeoutNew;
    api.timeout_update = timeoutUpdate;
    api.timeout_free = timeoutFree;
}

}  // namespace platform::bonjour
