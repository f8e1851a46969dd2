// The USB registry objects the device discovery works with, over the platform's USB host: the
// master port (the host itself), reference-counted registry objects (services, notification
// iterators, interest notifications), matching dictionaries and the notification port.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "platform/usb/NotificationPort.h"
#include "platform/usb/Usb.h"

namespace MacUtilities {

using IOReturn = platform::usb::IOReturn;
using mach_port_t = std::shared_ptr<platform::usb::Host>;

// A registry object; the last reference releases it, as IOObjectRelease does.
class IOObject {
public:
    virtual ~IOObject() = default;
};
using io_object_t = std::shared_ptr<IOObject>;

// A USB device of the registry: a client of it that opens and reads it.
class IOService : public IOObject {
public:
    explicit IOService(std::unique_ptr<platform::usb::Device> device)
        : device_(std::move(device)) {}
    platform::usb::Device& Device() const { return *device_; }

private:
    std::unique_ptr<platform::usb::Device> device_;
};
using io_service_t = std::shared_ptr<IOService>;

// The services a matching notification delivers: filled as devices arrive, emptied by the walk.
class IOIterator : public IOObject {
public:
    void Add(io_service_t service);
    // The next delivered service, or null when none is waiting.
    io_service_t Next();

private:
    std::mutex mutex_;
    std::deque<io_service_t> waiting_;
};
using io_iterator_t = std::shared_ptr<IOIterator>;

class IOObjectClass {
public:
    explicit IOObjectClass(io_object_t object = nullptr) : object_(std::move(object)) {}
    void Release() { object_.reset(); }
    void Reset(io_object_t object) { object_ = std::move(object); }
    const io_object_t& Get() const { return object_; }

protected:
    io_object_t object_;
};

class IOServiceClass {
public:
    explicit IOServiceClass(io_service_t service = nullptr) : service_(std::move(service)) {}
    void Release() { service_.reset(); }
    const io_service_t& Get() const { return service_; }
    io_service_t Detach() { return std::move(service_); }

protected:
    io_service_t service_;
};

// A notification iterator and its current service.
class IOIteratorClass {
public:
    explicit IOIteratorClass(io_iterator_t iterator = nullptr) : iterator_(std::move(iterator)) {}
    void Release() {
        current_.reset();
        iterator_.reset();
    }
    // Restarts the walk: the first waiting service becomes current.
    void Reset();
    // The following service becomes current; null at the end.
    void Next();
    const io_service_t& Current() const { return current_; }

protected:
    io_iterator_t iterator_;
    io_service_t current_;
};

// Releases its object when destroyed.
template <class T>
class AutoIOObjectTmpl : public T {
public:
    using T::T;
    AutoIOObjectTmpl(const AutoIOObjectTmpl&) = delete;
    AutoIOObjectTmpl& operator=(const AutoIOObjectTmpl&) = delete;
    ~AutoIOObjectTmpl() { this->Release(); }
};

class IOMasterPortClass {
public:
    // The process's USB host; ErrorCodeException when there is none.
    static mach_port_t MasterPort();
};

// IOServiceMatching: { "IOProviderClass": className }.
CFMutableDictionaryRef IOServiceMatching(const char* className);

class AutoIOMatchingDictionary : public AutoCFMutableDictionary {
public:
    // std::bad_alloc when the dictionary cannot be made.
    explicit AutoIOMatchingDictionary(const char* className)
        : AutoCFMutableDictionary(IOServiceMatching(className), true) {}
};

// What a matching dictionary asks of a device: "IOProviderClass" "IOUSBDevice" and, when
// present, "idVendor", "idProduct" and "bcdDevice" (numbers compared in their low 16 bits, as
// the registry compares 16-bit properties). A dictionary with any other key matches nothing.
class ServiceMatcher {
public:
    explicit ServiceMatcher(CFDictionaryRef matching);
    bool Matches(const platform::usb::DeviceProperties& properties) const;

private:
    bool usable_ = false;
    std::optional<std::uint16_t> vendor_;
    std::optional<std::uint16_t> product_;
    std::optional<std::uint16_t> release_;
};

class IONotificationPortClass {
public:
    explicit IONotificationPortClass(std::shared_ptr<platform::usb::NotificationPort> port,
                                     mach_port_t master)
        : port_(std::move(port)), master_(std::move(master)) {}
    const std::shared_ptr<platform::usb::NotificationPort>& Port() const { return port_; }
    const mach_port_t& MasterPort() const { return master_; }

protected:
    std::shared_ptr<platform::usb::NotificationPort> port_;
    mach_port_t master_;
};

// Creates the port on a master port; ErrorCodeException when it cannot be made.
class AutoIONotificationPort : public IONotificationPortClass {
public:
    explicit AutoIONotificationPort(mach_port_t master);
};

}  // namespace MacUtilities
