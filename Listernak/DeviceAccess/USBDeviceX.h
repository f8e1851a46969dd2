// The device and interface objects of the USB I/O layer: one call of the platform's USB device
// or interface each, every failure thrown as an OSException naming the operation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Listernak/Common/MacUtilities/IOKitUtils.h"
#include "Listernak/DeviceAccess/USBCommand.h"
#include "platform/usb/Usb.h"

// A zero code returns; any other throws MacUtilities::OSException(name, code).
void ThrowIfError(platform::usb::IOReturn code, const char* name);

class USBDevice : public USBCommandProvider {};

class USBInterface : public USBCommandProvider {
public:
    virtual std::uint8_t GetInterfaceNumber() = 0;
};

// bytes: what the read received (count bytes), valid during the call.
using IOAsyncReadCallback = void (*)(void* refcon, platform::usb::IOReturn result,
                                     const std::uint8_t* bytes, std::uint32_t count);

class USBInterfaceX : public USBInterface {
public:
    explicit USBInterfaceX(std::unique_ptr<platform::usb::Interface> interface);
    ~USBInterfaceX() override;

    void Open(bool seize);
    void Close();
    bool IsOpen() const { return open_; }
    void ResetPipe(std::uint8_t index);
    void AbortPipe(std::uint8_t index);
    void GetPipeStatus(std::uint8_t index);
    void GetPipeProperties(std::uint8_t index, std::uint8_t& direction, std::uint8_t& number,
                           std::uint8_t& type, std::uint16_t& maxPacketSize,
                           std::uint8_t& interval);
    void WritePipe(std::uint8_t index, const void* buffer, std::uint32_t size,
                   std::uint32_t noDataTimeout, std::uint32_t completionTimeout);
    // size: in, the buffer size; out, the bytes read (also when the read fails).
    void ReadPipeTO(std::uint8_t index, void* buffer, std::uint32_t& size,
                    std::uint32_t noDataTimeout, std::uint32_t completionTimeout);
    // Reads into bytes of its own, handed to the callback on the run loop of the asynchronous
    // event source; once the source is released, completions still to come are dropped.
    void ReadPipeAsync(std::uint8_t index, std::uint32_t size, IOAsyncReadCallback callback,
                       void* refcon);
    // The source of asynchronous completions; the caller owns it.
    std::shared_ptr<platform::usb::NotificationPort> CreateAsyncEventSource();
    std::uint8_t GetNumEndpoints();
    std::uint8_t GetInterfaceNumber() override;
    std::uint8_t GetInterfaceClass();

private:
    std::unique_ptr<platform::usb::Interface> interface_;
    std::weak_ptr<platform::usb::NotificationPort> eventSource_;
    bool open_ = false;
};

class USBDeviceX : public USBDevice {
public:
    explicit USBDeviceX(MacUtilities::io_service_t service);
    ~USBDeviceX() override;

    void Open(bool seize);
    void Close();
    bool IsOpen() const { return open_; }
    std::uint16_t GetVendor();
    std::uint16_t GetProduct();
    std::uint16_t GetReleaseNumber();
    std::uint32_t GetLocationID();
    platform::usb::ConfigurationDescriptor GetConfigurationDescriptorPtr(std::uint8_t index);
    std::uint8_t GetConfiguration();
    void SetConfiguration(std::uint8_t value);
    // The interfaces of the current configuration that the request matches, in order.
    std::vector<std::unique_ptr<platform::usb::Interface>> CreateInterfaceIterator(
        const platform::usb::InterfaceRequest& request);
    void DeviceRequest(platform::usb::DeviceRequest& request);

    const MacUtilities::io_service_t& Service() const { return service_; }

private:
    platform::usb::Device& device() { return service_->Device(); }

    MacUtilities::io_service_t service_;
    bool open_ = false;
};
