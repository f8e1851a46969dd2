// A notification port: events posted from any thread run on the thread whose run loop the
// port is added to, one at a time, in order. Events posted while the port is on no run loop
// wait for it; events still queued when the port is destroyed are dropped.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runloop/RunLoop.h"

namespace platform::usb {

class NotificationPort {
public:
    static std::shared_ptr<NotificationPort> create();
    ~NotificationPort();
    NotificationPort(const NotificationPort&) = delete;
    NotificationPort& operator=(const NotificationPort&) = delete;

    void post(std::function<void()> event);
    // On the loop's own thread. A port is on at most one run loop at a time.
    void addToRunLoop(runloop::RunLoop& loop, const std::string& mode = runloop::kDefaultMode);
    void removeFromRunLoop();
    bool valid() const { return fd_ >= 0; }

private:
    NotificationPort();
    void drain();

    int fd_ = -1;
    std::mutex mutex_;
    std::deque<std::function<void()>> events_;
    runloop::RunLoop* loop_ = nullptr;
    runloop::RunLoop::SourceId source_ = 0;
};

}  // namespace platform::usb
