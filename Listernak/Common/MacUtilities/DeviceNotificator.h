// Watches of the USB registry, each served by a run loop: a notificator owns a notification
// port and runs the run loop that delivers its callbacks; a notificator thread gives it a thread
// of its own, registers one kind of notification there and runs until stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/IOKitUtils.h"
#include "Listernak/Common/Utilities/PThreadUtils.h"
#include "platform/runloop/RunLoop.h"

namespace MacUtilities {

using IOServiceMatchingCallback = void (*)(void* refcon, io_iterator_t iterator);
using IOServiceInterestCallback = void (*)(void* refcon, io_service_t service,
                                           std::uint32_t messageType, void* messageArgument);

inline constexpr const char* kIOFirstMatchNotification = "IOServiceFirstMatch";
inline constexpr const char* kIOGeneralInterest = "IOGeneralInterest";

// Adds a notification port to a run loop in a mode for its lifetime.
class CFRunLoopSourceAdder {
public:
    CFRunLoopSourceAdder(platform::runloop::RunLoop& loop, platform::usb::NotificationPort& port,
                         const std::string& mode);
    ~CFRunLoopSourceAdder();
    CFRunLoopSourceAdder(const CFRunLoopSourceAdder&) = delete;
    CFRunLoopSourceAdder& operator=(const CFRunLoopSourceAdder&) = delete;

private:
    platform::usb::NotificationPort& port_;
};

class DeviceNotificator {
public:
    explicit DeviceNotificator(mach_port_t master);
    virtual ~DeviceNotificator();
    DeviceNotificator(const DeviceNotificator&) = delete;
    DeviceNotificator& operator=(const DeviceNotificator&) = delete;

    // Only "IOServiceFirstMatch": every matching device attached now is waiting in the iterator
    // when this returns, later ones are added and announced through the callback on the
    // notificator's run loop. Releasing the iterator ends the notification. The caller keeps its
    // reference to the dictionary.
    io_iterator_t AddMatchingNotification(const char* typeName, CFDictionaryRef matching,
                                          IOServiceMatchingCallback callback, void* refcon);
    // Messages about the service, delivered on the run loop; releasing the returned object ends
    // the notification.
    io_object_t AddInterestNotification(const io_service_t& service, const char* interestType,
                                        IOServiceInterestCallback callback, void* refcon);

    // Serves the port on the calling thread's run loop until stopped.
    virtual void Run();
    // Stops the run loop of Run while it serves; does nothing otherwise.
    void Stop();

private:
    AutoIONotificationPort port_;
    // The loop of Run while it serves. Guarded, because a thread's loop goes with the thread.
    std::mutex runLoopMutex_;
    platform::runloop::RunLoop* runLoop_ = nullptr;
};

class DeviceNotificatorThread {
public:
    explicit DeviceNotificatorThread(DeviceNotificator& notificator) : notificator_(notificator) {}
    virtual ~DeviceNotificatorThread();
    DeviceNotificatorThread(const DeviceNotificatorThread&) = delete;
    DeviceNotificatorThread& operator=(const DeviceNotificatorThread&) = delete;

    // At most once. A thread that cannot be created throws here and leaves running clear.
    void Start();
    // Stops the run loop every 10 ms until the thread body has returned, then joins.
    void Stop();
    bool IsRunning() const { return running_; }

protected:
    virtual void ThreadEntry();
    DeviceNotificator& Notificator() { return notificator_; }

private:
    static void* ThreadEntryEntry(void* object);

    DeviceNotificator& notificator_;
    PThread thread_;
    std::atomic<bool> running_{false};
};

class MatchingDeviceNotificatorThread : public DeviceNotificatorThread {
public:
    // matchings: an array of matching dictionaries, retained here; it must not be null.
    MatchingDeviceNotificatorThread(const char* typeName, CFArrayRef matchings,
                                    IOServiceMatchingCallback callback, void* refcon,
                                    DeviceNotificator& notificator);
    ~MatchingDeviceNotificatorThread() override;

protected:
    // Registers each dictionary in order and calls the callback at once with its iterator, so
    // the devices present now are delivered, then runs the run loop.
    void ThreadEntry() override;

private:
    char typeName_[128] = {};
    AutoCFArray matchings_;
    IOServiceMatchingCallback callback_;
    void* refcon_;
    std::vector<io_iterator_t> iterators_;  // released once the thread has ended
};

class GeneralInterestDeviceNotificatorThread : public DeviceNotificatorThread {
public:
    GeneralInterestDeviceNotificatorThread(io_service_t service, IOServiceInterestCallback callback,
                                           void* refcon, DeviceNotificator& notificator);
    ~GeneralInterestDeviceNotificatorThread() override;

protected:
    void ThreadEntry() override;

private:
    io_service_t service_;
    IOServiceInterestCallback callback_;
    void* refcon_;
    AutoIOObjectTmpl<IOObjectClass> notification_;
};

}  // namespace MacUtilities
