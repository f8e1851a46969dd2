/*
 * Keeps one owner per device among this process's clients and delivers messages to interest
 * listeners. mutex_ guards the owner and the listener map but is released before callbacks run, so
 * a callback can call back into this object. A separate mutex in the listener orders its
 * deliveries against its removal.
 */
#include "platform/usb/ExclusiveOwnership.h"

#include <vector>

namespace platform::usb {

IOReturn ExclusiveOwnership::open(const void* client, bool seize) {
    {
        std::lock_guard lock(mutex_);
        // Opening again as the owner succeeds and is not counted: two opens need one close.
        if (owner_ == nullptr || owner_ == client) {
            owner_ = client;
            return kIOReturnSuccess;
        }
    }
    // The holder hears about the attempt and may give the device up; the opener retries.
    broadcast(seize ? kIOMessageServiceIsRequestingClose : kIOMessageServiceIsAttemptingOpen,
              client);
    return kIOReturnExclusiveAccess;
}

void ExclusiveOwnership::close(const void* client) {
    std::lock_guard lock(mutex_);
    if (owner_ == client) owner_ = nullptr;
}

bool ExclusiveOwnership::isHeld() const {
    std::lock_guard lock(mutex_);
    return owner_ != nullptr;
}

std::uint64_t ExclusiveOwnership::addInterest(const void* client, InterestCallback callback) {
    auto listener = std::make_shared<Listener>();
    listener->client = client;
    listener->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    const std::uint64_t token = nextToken_++;
    listeners_.emplace(token, std::move(listener));
    return token;
}

void ExclusiveOwnership::removeInterest(std::uint64_t token) {
    std::shared_ptr<Listener> listener;
    {
        std::lock_guard lock(mutex_);
        auto it = listeners_.find(token);
        if (it == listeners_.end()) return;
        listener = std::move(it->second);
        listeners_.erase(it);
    }
    // Waits for a callback running on another thread. The mutex is recursive, so a callback can
    // remove its own listener.
    std::lock_guard delivery(listener->deliveryMutex);
    listener->alive = false;
}

void ExclusiveOwnership::broadcast(std::uint32_t messageType, const void* except) {
    std::vector<std::shared_ptr<Listener>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, listener] : listeners_) {
            // Copying the shared pointers keeps a listener in existence if it is removed before
            // its turn; alive then tells that it must not be called.
            if (except == nullptr || listener->client != except) targets.push_back(listener);
        }
    }
    for (auto& listener : targets) {
        std::lock_guard delivery(listener->deliveryMutex);
        if (listener->alive) listener->callback(messageType);
    }
}

}  // namespace platform::usb
