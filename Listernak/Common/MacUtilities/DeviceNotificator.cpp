/*
 * Turns hotplug events and device messages from the USB host into callbacks on one run loop. A
 * registration gives the host a closure, which filters the event and posts the callback to the
 * notificator's port; Run then delivers it on its own thread. The closures hold weak references,
 * so an event whose iterator, service or port has gone is dropped. The thread classes register
 * from inside their new thread before they run the loop, and must be stopped before anything their
 * callbacks use goes away.
 */
#include "Listernak/Common/MacUtilities/DeviceNotificator.h"

#include <cstring>
#include <ctime>

namespace MacUtilities {

namespace {

constexpr const char* kSource = "DeviceAccess/../Common/MacUtilities/DeviceNotificator";

using platform::usb::NotificationPort;

// A matching notification: its iterator, whose release removes the host's watch.
class MatchingIterator : public IOIterator {
public:
    ~MatchingIterator() override {
        // Token 0 means that no watch was granted, as when registration throws before Registered,
        // so there is nothing to remove.
        if (host_ && token_ != 0) host_->removeHotplugWatch(token_);
    }
    void Registered(mach_port_t host, std::uint64_t token) {
        host_ = std::move(host);
        token_ = token;
    }

private:
    mach_port_t host_;
    std::uint64_t token_ = 0;
};

// What an arrival needs to reach the iterator and, once armed, the callback on the port.
struct MatchingDelivery {
    MatchingDelivery(CFDictionaryRef matching, IOServiceMatchingCallback c, void* r)
        : matcher(matching), callback(c), refcon(r) {}
    ServiceMatcher matcher;
    IOServiceMatchingCallback callback;
    void* refcon;
    // Weak, because the host's closure owns this delivery: a strong reference would keep the
    // iterator alive as long as the watch, and the watch ends only when the iterator goes.
    std::weak_ptr<MatchingIterator> iterator;
    std::weak_ptr<NotificationPort> port;
    std::atomic<bool> armed{false};

    void Arrived(std::unique_ptr<platform::usb::Device> device) {
        if (!matcher.Matches(device->properties())) return;
        std::shared_ptr<MatchingIterator> it = iterator.lock();
        if (!it) return;
        // The device is added before armed is read. If armed is still false, the device is
        // therefore in the iterator before AddMatchingNotification returns, and the caller finds
        // it there without a callback.
        it->Add(std::make_shared<IOService>(std::move(device)));
        if (!armed) return;  // still inside the registration, which delivers them itself
        if (std::shared_ptr<NotificationPort> target = port.lock()) {
            // Posted, not called, so the callback runs on the run loop's thread. The iterator is
            // locked again there, since it can be released between the post and the call.
            target->post([weak = iterator, c = callback, r = refcon] {
                if (std::shared_ptr<MatchingIterator> it = weak.lock()) c(r, it);
            });
        }
    }
};

// An interest notification; its release removes the listener.
class InterestNotification : public IOObject {
public:
    InterestNotification(io_service_t service, std::uint64_t token)
        : service_(std::move(service)), token_(token) {}
    ~InterestNotification() override { service_->Device().removeInterestNotification(token_); }

private:
    io_service_t service_;
    std::uint64_t token_;
};

void Sleep10Milliseconds() {
    timespec delay{0, 10 * 1000000L};
    // An interrupted nanosleep writes the time left into delay, so the next round sleeps only the
    // rest: after 4 ms of the 10, another 6 ms.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

}  // namespace

CFRunLoopSourceAdder::CFRunLoopSourceAdder(platform::runloop::RunLoop& loop, NotificationPort& port,
                                           const std::string& mode)
    : port_(port) {
    port_.addToRunLoop(loop, mode);
}

CFRunLoopSourceAdder::~CFRunLoopSourceAdder() { port_.removeFromRunLoop(); }

DeviceNotificator::DeviceNotificator(mach_port_t master) : port_(std::move(master)) {}

DeviceNotificator::~DeviceNotificator() = default;

io_iterator_t DeviceNotificator::AddMatchingNotification(const char* typeName,
                                                         CFDictionaryRef matching,
                                                         IOServiceMatchingCallback callback,
                                                         void* refcon) {
    if (typeName == nullptr || std::strcmp(typeName, kIOFirstMatchNotification) != 0 ||
        matching == nullptr) {
        ThrowErrorCode(kSource, __LINE__, platform::usb::kIOReturnBadArgument);
    }
    // The registration consumes one reference, as the registry's does; the caller keeps its own.
    CFRetain(matching);
    auto delivery = std::make_shared<MatchingDelivery>(matching, callback, refcon);
    CFRelease(matching);
    auto iterator = std::make_shared<MatchingIterator>();
    // Both weak references must be set before the watch is added: devices already attached are
    // reported during addHotplugWatch, and Arrived drops a device when it finds no iterator.
    delivery->iterator = iterator;
    delivery->port = port_.Port();
    const mach_port_t& host = port_.MasterPort();
    const std::uint64_t token = host->addHotplugWatch(
        [delivery](std::unique_ptr<platform::usb::Device> device, bool arrived) {
            if (arrived) delivery->Arrived(std::move(device));
        });
    if (token == 0) ThrowErrorCode(kSource, __LINE__, platform::usb::kIOReturnError);
    iterator->Registered(host, token);
    delivery->armed = true;
    return iterator;
}

io_object_t DeviceNotificator::AddInterestNotification(const io_service_t& service,
                                                       const char* interestType,
                                                       IOServiceInterestCallback callback,
                                                       void* refcon) {
    if (!service || interestType == nullptr || std::strcmp(interestType, kIOGeneralInterest) != 0) {
        ThrowErrorCode(kSource, __LINE__, platform::usb::kIOReturnBadArgument);
    }
    std::weak_ptr<NotificationPort> port = port_.Port();
    std::weak_ptr<IOService> weakService = service;
    const std::uint64_t token = service->Device().addInterestNotification(
        [port, weakService, callback, refcon](std::uint32_t messageType) {
            std::shared_ptr<NotificationPort> target = port.lock();
            if (!target) return;
            target->post([weakService, callback, refcon, messageType] {
                if (io_service_t s = weakService.lock()) callback(refcon, s, messageType, nullptr);
            });
        });
    if (token == 0) ThrowErrorCode(kSource, __LINE__, platform::usb::kIOReturnNoDevice);
    return std::make_shared<InterestNotification>(service, token);
}

void DeviceNotificator::Run() {
    platform::runloop::RunLoop& loop = platform::runloop::RunLoop::current();
    // Declared before the source and so destroyed after it: on return or on an exception the port
    // first leaves the loop, then runLoop_ is cleared.
    struct Recorded {
        DeviceNotificator& self;
        ~Recorded() {
            std::lock_guard lock(self.runLoopMutex_);
            self.runLoop_ = nullptr;
        }
    } const recorded{*this};
    {
        std::lock_guard lock(runLoopMutex_);
        runLoop_ = &loop;
    }
    CFRunLoopSourceAdder source(loop, *port_.Port(), platform::runloop::kDefaultMode);
    loop.runUntilStopped(platform::runloop::kDefaultMode);
}

void DeviceNotificator::Stop() {
    // The lock is held across stop(), so Run cannot clear the pointer and let its thread end while
    // the loop is still in use here.
    std::lock_guard lock(runLoopMutex_);
    if (runLoop_ != nullptr) runLoop_->stop();
}

DeviceNotificatorThread::~DeviceNotificatorThread() {
    try {
        Stop();
    } catch (...) {
    }
}

void DeviceNotificatorThread::Start() {
    // Set before the thread exists. Set afterwards, it could overwrite the false of a thread that
    // had already finished, and Stop would then wait for ever.
    running_ = true;
    try {
        thread_.Create(&ThreadEntryEntry, this);
    } catch (...) {
        running_ = false;
        throw;
    }
}

void DeviceNotificatorThread::Stop() {
    // One stop is not enough: right after Start the thread may still be registering, with no loop
    // recorded, and the call has no effect. If no thread was started, the loop is skipped.
    while (running_) {
        notificator_.Stop();
        Sleep10Milliseconds();
    }
    thread_.Join();
}

void DeviceNotificatorThread::ThreadEntry() { notificator_.Run(); }

void* DeviceNotificatorThread::ThreadEntryEntry(void* object) {
    auto* self = static_cast<DeviceNotificatorThread*>(object);
    // No exception may leave a thread's entry function, so a failed registration just ends the
    // thread; its owner sees only that IsRunning turns false.
    try {
        self->ThreadEntry();
    } catch (...) {
    }
    self->running_ = false;
    return nullptr;
}

MatchingDeviceNotificatorThread::MatchingDeviceNotificatorThread(const char* typeName,
                                                                 CFArrayRef matchings,
                                                                 IOServiceMatchingCallback callback,
                                                                 void* refcon,
                                                                 DeviceNotificator& notificator)
    : DeviceNotificatorThread(notificator),
      matchings_(matchings != nullptr ? static_cast<CFArrayRef>(CFRetain(matchings)) : nullptr,
                 true),
      callback_(callback),
      refcon_(refcon) {
    std::strncpy(typeName_, typeName, sizeof typeName_ - 1);
}

MatchingDeviceNotificatorThread::~MatchingDeviceNotificatorThread() {
    try {
        // The base destructor would stop the thread too late, after the members that ThreadEntry
        // uses are gone. It also ensures that the vector is no longer being filled when it is
        // cleared.
        Stop();
    } catch (...) {
    }
    iterators_.clear();
}

void MatchingDeviceNotificatorThread::ThreadEntry() {
    for (CFIndex i = 0; i < matchings_.GetCount(); ++i) {
        const auto matching = static_cast<CFDictionaryRef>(matchings_.GetValueAtIndex(i));
        io_iterator_t iterator =
            Notificator().AddMatchingNotification(typeName_, matching, callback_, refcon_);
        // The copy in the vector keeps the watch alive after this round. If a later dictionary
        // fails to register, the exception skips Run, and the iterators stored so far stay until
        // destruction.
        iterators_.push_back(iterator);
        callback_(refcon_, iterator);
    }
    Notificator().Run();
}

GeneralInterestDeviceNotificatorThread::GeneralInterestDeviceNotificatorThread(
    io_service_t service, IOServiceInterestCallback callback, void* refcon,
    DeviceNotificator& notificator)
    : DeviceNotificatorThread(notificator),
      service_(std::move(service)),
      callback_(callback),
      refcon_(refcon) {}

GeneralInterestDeviceNotificatorThread::~GeneralInterestDeviceNotificatorThread() {
    try {
        Stop();
    } catch (...) {
    }
    notification_.Release();
}

void GeneralInterestDeviceNotificatorThread::ThreadEntry() {
    notification_.Reset(
        Notificator().AddInterestNotification(service_, kIOGeneralInterest, callback_, refcon_));
    Notificator().Run();
}

}  // namespace MacUtilities
