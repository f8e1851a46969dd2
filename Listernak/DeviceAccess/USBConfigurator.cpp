/*
 * Finds a USB device, opens it and one of its interfaces, and hands both to the access object.
 * DoConfiguration starts a notification thread and waits on the condition, while the callback on
 * that thread goes through SelectDevice, the two Opens, SelectInterface and Setup. The two sides
 * meet in access_.status_, which leaves kConfiguring once and is signalled under mutex_. The two
 * variants differ in how they choose the device: by a list of ids put into the matching
 * dictionaries, or by location, checked on each device found.
 */
#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/USBAccess.h"
#include "Listernak/DeviceAccess/USBClock.h"

namespace Scanner {

namespace {

using MacUtilities::io_iterator_t;
using MacUtilities::io_service_t;

constexpr long kConfigurationWaitMs = 10000;
// The last failed attempt throws without sleeping, so ten attempts sleep nine times: 9 x 1000000
// microseconds is 9 s, just under the 10000 ms of the configuration wait. Raise one of these
// values only with the others in mind.
constexpr int kOpenAttempts = 10;
constexpr std::uint64_t kOpenRetryMicroseconds = 1000000;
constexpr std::int64_t kExclusiveAccess = 0xE00002C5;

// Whether an interface has the bulk-in, bulk-out and interrupt endpoints the transport needs.
bool HasTransportPipes(platform::usb::Interface& interface) {
    std::uint8_t count = 0;
    if (interface.getNumEndpoints(count) != platform::usb::kIOReturnSuccess) return false;
    bool bulkIn = false, bulkOut = false, interrupt = false;
    // Pipe 0 is the default control pipe and is not in the count, so the walk starts at 1. With a
    // count of 255 the 8-bit index wraps from 255 to 0, which is always within the count; the test
    // for 0 ends the loop there.
    for (std::uint8_t index = 1; index <= count && index != 0; ++index) {
        platform::usb::PipeProperties p;
        if (interface.getPipeProperties(index, p) != platform::usb::kIOReturnSuccess) continue;
        bulkIn = bulkIn || (p.transferType == USBPipe::kBulk && p.direction == USBPipe::kIn);
        bulkOut = bulkOut || (p.transferType == USBPipe::kBulk && p.direction == USBPipe::kOut);
        // Unlike the bulk pipes, the interrupt pipe is accepted in either direction.
        interrupt = interrupt || p.transferType == USBPipe::kInterrupt;
    }
    return bulkIn && bulkOut && interrupt;
}

void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, std::uint16_t value) {
    MacUtilities::AutoCFNumber number(value, nullptr);
    CFDictionarySetValue(dictionary, key, number.Get());
}

}  // namespace

USBAccessX::Configurator::Configurator(USBAccessX& access) : access_(access) {}

USBAccessX::Configurator::~Configurator() = default;

void USBAccessX::Configurator::DoConfiguration() {
    access_.status_ = kConfiguring;
    MacUtilities::DeviceNotificator notificator(MacUtilities::IOMasterPortClass::MasterPort());
    MacUtilities::AutoCFMutableArray matchings(CreateMatchingDictionaries(), true);
    auto thread = std::make_unique<MacUtilities::MatchingDeviceNotificatorThread>(
        MacUtilities::kIOFirstMatchNotification, matchings.Get(), &CallDeviceAdded, this,
        notificator);
    matchings.Free();  // the thread keeps its own reference

    // Held from before the thread starts until the wait releases it, so a callback cannot change
    // the status and signal between the check of the status and the wait.
    mutex_.Lock();
    try {
        thread->Start();
        while (access_.status_ == kConfiguring) {
            const timespec deadline = CurrentUSBClock().FutureTime(kConfigurationWaitMs);
            if (!condition_.TimedWait(mutex_, deadline)) {
                // The status is checked again after a time-out, since a callback may have set an
                // outcome just before the mutex was taken back.
                if (access_.status_ == kConfiguring) access_.status_ = kConfigurationFailed;
                break;
            }
        }
    } catch (...) {
        // Unlocked before the thread object is destroyed by the unwinding: a callback in progress
        // needs the mutex to record its outcome, and stopping waits for that callback. The same
        // holds for the normal path below.
        mutex_.Unlock();
        throw;
    }
    mutex_.Unlock();
    // Stopping waits for a callback in progress, so its outcome is in before this returns.
    thread.reset();
}

void USBAccessX::Configurator::CallDeviceAdded(void* refcon, io_iterator_t iterator) {
    // Keeps exceptions out of the notification thread that makes this call. DeviceAdded records
    // its own failures, so what arrives here comes from recording them.
    try {
        static_cast<Configurator*>(refcon)->DeviceAdded(iterator);
    } catch (...) {
    }
}

void USBAccessX::Configurator::DeviceAdded(const io_iterator_t& iterator) {
    USBDeviceID id;
    std::unique_ptr<USBDeviceX> device;
    std::unique_ptr<USBInterfaceX> interface;  // closed before the device
    try {
        const io_service_t service = SelectDevice(iterator, device, id);
        // No device fits: the status stays kConfiguring, and the waiting side goes on waiting for
        // a later notification.
        if (!service) return;
        Open(*device);
        interface = SelectInterface(*device, id);
        Open(*interface);
        if (access_.Setup(service, device, interface)) SetConfigurationStatus(kConfigured);
    } catch (...) {
        SetConfigurationStatus(kConfigurationFailed);  // a status of 4 stays
    }
}

io_service_t USBAccessX::Configurator::SelectDevice(const io_iterator_t& iterator,
                                                    std::unique_ptr<USBDeviceX>& device,
                                                    USBDeviceID& id) {
    MacUtilities::IOIteratorClass walk(iterator);
    for (walk.Reset(); walk.Current(); walk.Next()) {
        auto candidate = std::make_unique<USBDeviceX>(walk.Current());
        // A candidate that does not match is destroyed at the end of its round; it was not opened,
        // so its Close does nothing.
        if (IsDeviceMatch(*candidate, id)) {
            device = std::move(candidate);
            return walk.Current();
        }
    }
    return nullptr;
}

void USBAccessX::Configurator::Open(USBDeviceX& device) {
    // Read before the first attempt, so a device without a readable first configuration fails at
    // once instead of after the retries.
    const std::uint8_t configuration = device.GetConfigurationDescriptorPtr(0).bConfigurationValue;
    for (int attempt = 1;; ++attempt) {
        try {
            device.Open(false);
            break;
        } catch (const MacUtilities::ErrorCodeException& e) {
            if (attempt >= kOpenAttempts) {
                // Recorded before the rethrow, because the first status recorded stays and
                // DeviceAdded's catch would otherwise report a plain failure.
                if (e.GetErrorCode() == kExclusiveAccess) SetConfigurationStatus(kGrabbedByOthers);
                throw;
            }
        }
        CurrentUSBClock().SleepMicroseconds(kOpenRetryMicroseconds);
    }
    // Set only when it differs, as setting a configuration resets the state of the device's
    // interfaces. A device not yet configured reports 0; with a descriptor value of 1 it is then
    // set to 1.
    if (device.GetConfiguration() != configuration) device.SetConfiguration(configuration);
}

// The first interface of the id's class, subclass and protocol that carries the transport's
// three pipes; when none does, the first one, which Setup then refuses.
std::unique_ptr<USBInterfaceX> USBAccessX::Configurator::SelectInterface(USBDeviceX& device,
                                                                         const USBDeviceID& id) {
    platform::usb::InterfaceRequest request;
    request.interfaceClass = id.interfaceClass;
    request.interfaceSubClass = id.interfaceSubClass;
    request.interfaceProtocol = id.interfaceProtocol;
    request.alternateSetting = 0;
    auto found = device.CreateInterfaceIterator(request);
    if (found.empty()) {
        SetConfigurationStatus(kConfigurationFailed);
        throw MacUtilities::ErrorCodeException(-1);
    }
    for (auto& interface : found) {
        if (HasTransportPipes(*interface))
            return std::make_unique<USBInterfaceX>(std::move(interface));
    }
    return std::make_unique<USBInterfaceX>(std::move(found.front()));
}

void USBAccessX::Configurator::Open(USBInterfaceX& interface) { interface.Open(false); }

void USBAccessX::Configurator::SetConfigurationStatus(std::int32_t status) {
    PThreadMutexLocker lock(mutex_);
    std::int32_t expected = kConfiguring;
    // Only the first outcome counts: the exchange takes effect only while the status is
    // kConfiguring. After kGrabbedByOthers or a time-out, a later kConfigurationFailed or
    // kConfigured changes nothing.
    access_.status_.compare_exchange_strong(expected, status);
    condition_.Signal();
}

CFMutableArrayRef USBAccessX::ConfiguratorWithDeviceID::CreateMatchingDictionaries() {
    MacUtilities::AutoCFMutableArray array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks),
                                           true);
    for (const USBDeviceID& id : ids_) {
        MacUtilities::AutoIOMatchingDictionary matching("IOUSBDevice");
        SetNumber(matching.Get(), CFSTR("idVendor"), id.vendorID);
        SetNumber(matching.Get(), CFSTR("idProduct"), id.productID);
        // Without a bcdDevice key the dictionary matches each release of the product.
        if (id.releaseNumber != USBDeviceID::kAny) {
            SetNumber(matching.Get(), CFSTR("bcdDevice"), id.releaseNumber);
        }
        // The array retains the dictionary, so the local holder can release its own reference at
        // the end of the round.
        CFArrayAppendValue(array.Get(), matching.Get());
    }
    // The caller takes over the reference; DoConfiguration puts it into a holder that releases it.
    return array.Detach();
}

// The dictionaries have chosen the device; the first entry it fits names its interface.
bool USBAccessX::ConfiguratorWithDeviceID::IsDeviceMatch(USBDeviceX& device, USBDeviceID& id) {
    const std::uint16_t vendor = device.GetVendor();
    const std::uint16_t product = device.GetProduct();
    for (const USBDeviceID& entry : ids_) {
        // The order of the list matters: for the same vendor and product, an entry for one release
        // has to stand before the one with kAny, or the kAny entry is taken first.
        if (entry.vendorID != vendor || entry.productID != product) continue;
        if (entry.releaseNumber != USBDeviceID::kAny &&
            entry.releaseNumber != device.GetReleaseNumber()) {
            continue;
        }
        id.interfaceClass = entry.interfaceClass;
        id.interfaceSubClass = entry.interfaceSubClass;
        id.interfaceProtocol = entry.interfaceProtocol;
        break;
    }
    // True even when no entry fits; the interface fields of the id then keep the values they came
    // with.
    return true;
}

CFMutableArrayRef USBAccessX::ConfiguratorWithLocationID::CreateMatchingDictionaries() {
    MacUtilities::AutoCFMutableArray array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks),
                                           true);
    // With no further keys this matches all USB devices, so the choice by location is left to
    // IsDeviceMatch.
    MacUtilities::AutoIOMatchingDictionary matching("IOUSBDevice");
    CFArrayAppendValue(array.Get(), matching.Get());
    return array.Detach();
}

bool USBAccessX::ConfiguratorWithLocationID::IsDeviceMatch(USBDeviceX& device, USBDeviceID& id) {
    if (device.GetLocationID() != locationID_) return false;
    id.vendorID = device.GetVendor();
    id.productID = device.GetProduct();
    // A location says nothing about the interface, so the class fields are left open and the check
    // of the pipes in SelectInterface decides.
    id.interfaceClass = USBDeviceID::kAny;
    id.interfaceSubClass = USBDeviceID::kAny;
    id.interfaceProtocol = USBDeviceID::kAny;
    return true;
}

}  // namespace Scanner
