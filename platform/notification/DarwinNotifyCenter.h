// The Darwin-shaped notification centre: posts carry a name only, observers register a plain
// callback with a token. Delivery is immediate, on the posting thread.
//
// It is a second instance of NotificationCenter and lives inside this process: nothing crosses
// to other processes, so a post reaches exactly the observers of this process.
#pragma once

#include <string>

#include "platform/notification/NotificationCenter.h"

namespace platform::notification {

using CFNotificationCenterRef = NotificationCenter*;
// Object and user information are never carried: both arrive null.
using CFNotificationCallback = void (*)(CFNotificationCenterRef center, void* observer,
                                        const std::string& name, const void* object,
                                        const void* userInfo);

// The process's Darwin centre; never null here.
CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();

// Registers `callback` for `name`, with `observer` as the token handed back and used for removal.
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, void* observer,
                                     CFNotificationCallback callback, const std::string& name);
// Unregisters every registration of `observer`; once it returns no callback of the observer runs
// on another thread.
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer);
// Calls every callback registered for `name`.
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, const std::string& name);

}  // namespace platform::notification
