// Watches the USB bus for supported devices: every device present when the watch starts, or
// attached later, whose vendor and product ids are in supportVendorProductID is reported to the
// delegate, and so is its removal. One watch runs per process, shared by all instances; its
// events arrive on the run loop of the thread that started it, which must run that loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVDeviceInfo.h"
#include "platform/usb/Usb.h"

class MRVUSBServiceDelegate {
public:
    virtual ~MRVUSBServiceDelegate() = default;
    virtual void usbDeviceAdded(const comKorvalenNdLoomfieldScannerMRVDeviceInfo&) {}
    virtual void usbDeviceRemoved(const comKorvalenNdLoomfieldScannerMRVDeviceInfo&) {}
};

class comKorvalenNdLoomfieldScannerMRVUSBService {
public:
    // One list of devices from the platform (the devices of one notification).
    using DeviceIterator = std::vector<std::unique_ptr<platform::usb::Device>>;

    comKorvalenNdLoomfieldScannerMRVUSBService() = default;
    // Stops the watch when this instance started it.
    ~comKorvalenNdLoomfieldScannerMRVUSBService();
    comKorvalenNdLoomfieldScannerMRVUSBService(const comKorvalenNdLoomfieldScannerMRVUSBService&) =
        delete;
    comKorvalenNdLoomfieldScannerMRVUSBService& operator=(
        const comKorvalenNdLoomfieldScannerMRVUSBService&) = delete;

    // Not owned.
    MRVUSBServiceDelegate* delegateUSBService() const { return delegateUSBService_; }
    void setDelegateUSBService(MRVUSBServiceDelegate* delegate) { delegateUSBService_ = delegate; }
    // Each entry: vendor id, product id; entries with fewer than two numbers are skipped.
    std::vector<std::vector<std::uint32_t>>& supportVendorProductID() {
        return supportVendorProductID_;
    }
    void setSupportVendorProductID(std::vector<std::vector<std::uint32_t>> pairs) {
        supportVendorProductID_ = std::move(pairs);
    }

    // Whether the process-wide watch is running.
    static bool isSearching();

    void startSearchingUSBDevices();
    void stopSearchingUSBDevice();

    void findUsbDevice(DeviceIterator& iterator);
    void terminateUsbDevice(DeviceIterator& iterator);
    void findSupprotUSBDevice(platform::usb::Device& service);
    void terminateSupprotUsbDevice(platform::usb::Device& service);
    std::optional<comKorvalenNdLoomfieldScannerMRVDeviceInfo> getUSBDeviceInfo(
        platform::usb::Device& service);

private:
    MRVUSBServiceDelegate* delegateUSBService_ = nullptr;
    std::vector<std::vector<std::uint32_t>> supportVendorProductID_;
};
