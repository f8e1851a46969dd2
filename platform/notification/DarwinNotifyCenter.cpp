/*
 * Wraps NotificationCenter in a C-style interface of free functions, turning each callback and its
 * token into a handler closure.
 */
#include "platform/notification/DarwinNotifyCenter.h"

namespace platform::notification {

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() {
    static NotificationCenter* center = new NotificationCenter();  // lives for the process
    return center;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, void* observer,
                                     CFNotificationCallback callback, const std::string& name) {
    // Without this check a null callback would be stored and only crash at a later post.
    if (center == nullptr || callback == nullptr) return;
    // The token serves twice: as the key for removal and as the pointer given back to the
    // callback.
    center->addObserver(observer, name, [center, observer, callback](const Notification& note) {
        callback(center, observer, note.name, nullptr, nullptr);
    });
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer) {
    if (center != nullptr) center->removeObserver(observer);
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, const std::string& name) {
    if (center != nullptr) center->post(name);
}

}  // namespace platform::notification
