/*
 * Keeps one hotplug watch for the whole process and turns its events into delegate calls.
 * startSearchingUSBDevices claims the shared Watch record, registers a callback with the host and
 * publishes the watch once a token comes back. The callback wraps the device in a DeviceIterator
 * for findUsbDevice or terminateUsbDevice, either at once during the start or later through the
 * port's run loop. Both routes end in getUSBDeviceInfo, which filters by id pair and builds the
 * record. The mutex guards the shared record and is released before the host or the delegate is
 * called.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVUSBService.h"

#include <syslog.h>

#include <mutex>
#include <thread>

#include "platform/runloop/RunLoop.h"
#include "platform/syslog/SystemLog.h"
#include "platform/usb/NotificationPort.h"

namespace {

// The process-wide watch. Only the starting thread touches it, apart from the hotplug
// callback, which reads `starting` and `port` under the mutex.
struct Watch {
    std::mutex mutex;
    // Set only after addHotplugWatch has returned a token, so isSearching() is still false while
    // the present devices are being reported.
    bool searching = false;
    comKorvalenNdLoomfieldScannerMRVUSBService* owner = nullptr;
    std::shared_ptr<platform::usb::Host> host;
    std::shared_ptr<platform::usb::NotificationPort> port;
    std::uint64_t token = 0;
    std::thread::id startingThread;
    bool starting = false;  // the host reports present devices inside addHotplugWatch
};

Watch& watch() {
    static Watch w;
    return w;
}

constexpr std::size_t kMaxRegistryName = 127;

// At most `limit` bytes of UTF-8 text, never ending inside a character: a device name cut in
// the middle of a sequence would be refused by every string helper that handles it later.
std::string utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // With limit 127 and 126 letters, a two-byte character and "b", text[127] is a continuation
    // byte, so end steps back to the lead byte at 126 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVUSBService::~comKorvalenNdLoomfieldScannerMRVUSBService() {
    // stopSearchingUSBDevice ends the watch whichever instance calls it, so ownership is tested
    // here. The lock must be gone before that call, which takes the same non-recursive mutex.
    bool owner;
    {
        std::lock_guard lock(watch().mutex);
        owner = watch().owner == this;
    }
    if (owner) stopSearchingUSBDevice();
}

bool comKorvalenNdLoomfieldScannerMRVUSBService::isSearching() {
    std::lock_guard lock(watch().mutex);
    return watch().searching;
}

void comKorvalenNdLoomfieldScannerMRVUSBService::startSearchingUSBDevices() {
    Watch& w = watch();
    {
        std::lock_guard lock(w.mutex);
        if (w.searching || w.starting) return;
        w.starting = true;
        // Another thread may deliver an event while the start is still running; the thread id
        // tells it from the present devices, and it goes through the port.
        w.startingThread = std::this_thread::get_id();
        w.owner = this;
    }
    auto port = platform::usb::NotificationPort::create();
    auto host = platform::usb::host();
    if (!port || !host) {
        // Giving up the claim lets a later start try again.
        std::lock_guard lock(w.mutex);
        w.starting = false;
        w.owner = nullptr;
        return;
    }
    port->addToRunLoop(platform::runloop::RunLoop::current());
    {
        std::lock_guard lock(w.mutex);
        w.port = port;
    }
    // Present devices come inside addHotplugWatch on this thread and are handled at once;
    // later ones come from the backend and go through the port to this thread's run loop.
    const std::uint64_t token = host->addHotplugWatch(
        [this, port](std::unique_ptr<platform::usb::Device> device, bool arrived) {
            bool direct;
            {
                std::lock_guard lock(watch().mutex);
                direct = watch().starting && watch().startingThread == std::this_thread::get_id();
            }
            // The devices are held by unique_ptr, so a vector captured by value would make the
            // lambda move-only; the shared_ptr keeps it copyable and the devices alive until
            // delivery.
            auto iterator = std::make_shared<DeviceIterator>();
            iterator->push_back(std::move(device));
            auto deliver = [this, iterator, arrived] {
                if (arrived) {
                    findUsbDevice(*iterator);
                } else {
                    terminateUsbDevice(*iterator);
                }
            };
            if (direct) {
                deliver();
            } else {
                port->post(std::move(deliver));
            }
        });
    std::lock_guard lock(w.mutex);
    w.starting = false;
    if (token == 0) {
        w.port.reset();
        w.owner = nullptr;
        port->removeFromRunLoop();
        return;
    }
    w.host = host;
    w.token = token;
    w.searching = true;
}

void comKorvalenNdLoomfieldScannerMRVUSBService::stopSearchingUSBDevice() {
    Watch& w = watch();
    std::shared_ptr<platform::usb::Host> host;
    std::shared_ptr<platform::usb::NotificationPort> port;
    std::uint64_t token;
    {
        std::lock_guard lock(w.mutex);
        // The record is emptied under the lock, so a second stop returns here. The host is called
        // after unlocking, because the hotplug callback takes this mutex too.
        if (!w.searching) return;
        host = std::move(w.host);
        port = std::move(w.port);
        token = w.token;
        w.token = 0;
        w.owner = nullptr;
        w.searching = false;
    }
    host->removeHotplugWatch(token);
    // Events still queued belong to the ended watch and are dropped with the port.
    port->removeFromRunLoop();
}

void comKorvalenNdLoomfieldScannerMRVUSBService::findUsbDevice(DeviceIterator& iterator) {
    // Each device is released right after its delegate call, which leaves null entries in the
    // caller's list.
    for (auto& device : iterator) {
        if (device) findSupprotUSBDevice(*device);
        device.reset();
    }
}

void comKorvalenNdLoomfieldScannerMRVUSBService::terminateUsbDevice(DeviceIterator& iterator) {
    for (auto& device : iterator) {
        if (device) terminateSupprotUsbDevice(*device);
        device.reset();
    }
}

void comKorvalenNdLoomfieldScannerMRVUSBService::findSupprotUSBDevice(
    platform::usb::Device& service) {
    auto info = getUSBDeviceInfo(service);
    if (info && delegateUSBService_ != nullptr) delegateUSBService_->usbDeviceAdded(*info);
}

void comKorvalenNdLoomfieldScannerMRVUSBService::terminateSupprotUsbDevice(
    platform::usb::Device& service) {
    // The list is consulted again on removal, so a pair taken out in the meantime silences the
    // removal of a device already reported.
    auto info = getUSBDeviceInfo(service);
    if (info && delegateUSBService_ != nullptr) delegateUSBService_->usbDeviceRemoved(*info);
}

std::optional<comKorvalenNdLoomfieldScannerMRVDeviceInfo>
comKorvalenNdLoomfieldScannerMRVUSBService::getUSBDeviceInfo(platform::usb::Device& service) {
    const platform::usb::DeviceProperties properties = service.properties();
    comKorvalenNdLoomfieldScannerMRVDeviceInfo info;
    info.setType(comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeUSB);
    info.setUsbVendorID(properties.idVendor);
    info.setUsbProductID(properties.idProduct);
    if (supportVendorProductID_.empty()) return std::nullopt;
    // A missing id compares as 0 and so matches only a pair with 0 in that place.
    const std::uint32_t vendor = properties.idVendor.value_or(0);
    const std::uint32_t product = properties.idProduct.value_or(0);
    bool supported = false;
    for (const auto& pair : supportVendorProductID_) {
        if (pair.size() < 2) continue;
        if (pair[0] == vendor && pair[1] == product) {
            supported = true;
            break;
        }
    }
    if (!supported || !properties.registryName) return std::nullopt;
    const std::string registryName = utf8Prefix(*properties.registryName, kMaxRegistryName);
    platform::systemLog().send(LOG_NOTICE, "devicename: " + registryName);
    // The 127-byte limit covers the registry name alone; the vendor name is put in front uncut.
    info.setName(properties.vendorName ? *properties.vendorName + " " + registryName
                                       : registryName);
    info.setUsbLocationID(properties.locationID);
    info.setUsbSessionID(properties.sessionID);
    return info;
}
