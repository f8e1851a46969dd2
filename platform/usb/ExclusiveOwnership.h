// Exclusive access to one device among the clients of this process, and its interest
// listeners. Shared by the backends; not for callers of Usb.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/usb/Usb.h"

namespace platform::usb {

class ExclusiveOwnership {
public:
    // client: the identity of the opening Device object.
    IOReturn open(const void* client, bool seize);
    void close(const void* client);
    bool isHeld() const;
    std::uint64_t addInterest(const void* client, InterestCallback callback);
    void removeInterest(std::uint64_t token);
    // Sends a message to every listener except those of `except` (outside the lock).
    void broadcast(std::uint32_t messageType, const void* except = nullptr);

private:
    // removeInterest waits for a delivery in progress, so a callback never runs after it.
    struct Listener {
        const void* client;
        InterestCallback callback;
        std::recursive_mutex deliveryMutex;
        bool alive = true;
    };
    mutable std::mutex mutex_;
    const void* owner_ = nullptr;
    std::uint64_t nextToken_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Listener>> listeners_;
};

}  // namespace platform::usb
