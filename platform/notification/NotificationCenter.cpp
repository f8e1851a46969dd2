/*
 * Delivers posts by name while letting observers unregister from any thread. Handlers run without
 * the mutex, so they may call back into the centre; each entry instead lists the threads inside
 * it, and removal waits on that list.
 */
#include "platform/notification/NotificationCenter.h"

#include <algorithm>

namespace platform::notification {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // lives for the process
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::unique_lock lock(mutex_);
    for (auto& e : entries_) {
        if (e->observer == observer) {
            e->removed = true;
            // Leaving entries_ would hide the entry from later removals, so it is kept here until
            // its last handler returns.
            if (!e->running.empty()) draining_.push_back(e);
        }
    }
    std::erase_if(entries_, [&](const auto& e) { return e->observer == observer; });
    // Also the handlers of registrations removed earlier (a handler removing its own observer)
    // that still run: only the calling thread's own may go on.
    const auto self = std::this_thread::get_id();
    // A handler removing its own observer must not wait for itself, which would never end.
    idle_.wait(lock, [&] {
        return std::none_of(draining_.begin(), draining_.end(), [&](const auto& e) {
            return e->observer == observer &&
                   std::any_of(e->running.begin(), e->running.end(),
                               [&](std::thread::id t) { return t != self; });
        });
    });
}

void NotificationCenter::post(const std::string& name, const void* object) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        // Shared pointers keep the entries alive if they are removed during delivery.
        for (const auto& e : entries_)
            if (e->name == name) targets.push_back(e);
    }
    const Notification note{name, object};
    const auto self = std::this_thread::get_id();
    for (const auto& e : targets) {
        {
            std::lock_guard lock(mutex_);
            // Removed since the targets were collected, perhaps by an earlier handler.
            if (e->removed) continue;
            e->running.push_back(self);
        }
        e->handler(note);
        {
            std::lock_guard lock(mutex_);
            // Drops one occurrence only, since a nested post can list the same thread twice.
            e->running.erase(std::find(e->running.begin(), e->running.end(), self));
            if (e->removed && e->running.empty()) std::erase(draining_, e);
        }
        idle_.notify_all();
    }
}

}  // namespace platform::notification
