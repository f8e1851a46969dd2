// In-process notifications by name. Observers run synchronously on the posting thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::notification {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, or none
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Registers `handler` for `name` from any sender, keyed by `observer` for removal.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    // Unregisters every registration of `observer`. Once it returns no handler of the observer
    // runs on another thread any more, so the observer may then be destroyed; a handler may
    // remove its own observer.
    void removeObserver(const void* observer);

    // Calls each handler registered for the name at the time of the post.
    void post(const std::string& name, const void* object = nullptr);

private:
    struct Entry {
        const void* observer;
        std::string name;
        Handler handler;
        bool removed = false;
        std::vector<std::thread::id> running;  // threads inside the handler now
    };

    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<Entry>> entries_;
    // Removed registrations whose handler is still running on some thread.
    std::vector<std::shared_ptr<Entry>> draining_;
};

}  // namespace platform::notification
