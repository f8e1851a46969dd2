/*
 * Events cross to a run loop's thread through an eventfd: posting queues the event, then makes the
 * descriptor readable, and the loop responds by draining the queue. The mutex guards only the
 * queue. The loop pointer and source id have no lock and belong to the loop's thread.
 */
#include "platform/usb/NotificationPort.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform::usb {

std::shared_ptr<NotificationPort> NotificationPort::create() {
    std::shared_ptr<NotificationPort> port(new NotificationPort());
    if (!port->valid()) return nullptr;
    return port;
}

NotificationPort::NotificationPort() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NotificationPort::~NotificationPort() {
    removeFromRunLoop();
    if (fd_ >= 0) ::close(fd_);
}

void NotificationPort::post(std::function<void()> event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void NotificationPort::addToRunLoop(runloop::RunLoop& loop, const std::string& mode) {
    removeFromRunLoop();
    loop_ = &loop;
    source_ = loop.addFdSource(fd_, POLLIN, mode, [this](short) { drain(); });
    bool pending;
    {
        std::lock_guard lock(mutex_);
        pending = !events_.empty();
    }
    // A drain cut short by removal has already reset the counter, so leftover events need a new
    // write to wake this loop.
    if (pending) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
    }
}

void NotificationPort::removeFromRunLoop() {
    if (loop_ != nullptr) loop_->remove(source_);
    loop_ = nullptr;
    source_ = 0;
}

void NotificationPort::drain() {
    std::uint64_t count;
    // One read clears the count of several posts. Reading before emptying the queue leaves a later
    // post its own wake-up.
    [[maybe_unused]] auto n = ::read(fd_, &count, sizeof count);
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(mutex_);
            if (events_.empty()) return;
            event = std::move(events_.front());
            events_.pop_front();
        }
        // Runs with the mutex released, so an event may itself post.
        event();
        // An event may have taken the port off its loop; the rest waits for the next one.
        if (loop_ == nullptr) return;
    }
}

}  // namespace platform::usb
