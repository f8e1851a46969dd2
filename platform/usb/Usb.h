// USB device access: device list, open with exclusive access, configuration, interfaces and
// pipes, bulk and interrupt transfers, device interest messages and arrival/removal.
//
// Every Device object is one client of a device: two objects for the same device (from two
// calls of devices()) compete for it. Opening a device that another client of this process
// holds answers kIOReturnExclusiveAccess and sends the holder's interest listeners
// kIOMessageServiceIsAttemptingOpen (kIOMessageServiceIsRequestingClose for a seize). Linux has
// no such message between processes: a device held by another process is only answered busy.
//
// Location id: bus number in the top byte, then one nibble per port of the port path from the
// root hub, first port in the highest nibble (bus 3, ports 1.4 gives 0x03140000). A device whose
// bus is above 255, whose path is deeper than 6 ports or that has a port above 15 gets 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::usb {

using IOReturn = std::uint32_t;

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = 0xE00002BC;
inline constexpr IOReturn kIOReturnNoMemory = 0xE00002BD;
inline constexpr IOReturn kIOReturnNoDevice = 0xE00002C0;
inline constexpr IOReturn kIOReturnBadArgument = 0xE00002C2;
inline constexpr IOReturn kIOReturnExclusiveAccess = 0xE00002C5;
inline constexpr IOReturn kIOReturnNotOpen = 0xE00002CD;
inline constexpr IOReturn kIOReturnNotPermitted = 0xE00002E2;
inline constexpr IOReturn kIOReturnTimeout = 0xE00002D6;
inline constexpr IOReturn kIOReturnAborted = 0xE00002EB;
inline constexpr IOReturn kIOReturnNotFound = 0xE00002F0;
inline constexpr IOReturn kIOReturnOverrun = 0xE00002E8;
inline constexpr IOReturn kIOUSBPipeStalled = 0xE000404F;
inline constexpr IOReturn kIOUSBTransactionTimeout = 0xE0004051;

// Device interest messages.
inline constexpr std::uint32_t kIOMessageServiceIsTerminated = 0xE0000010;
inline constexpr std::uint32_t kIOMessageServiceIsSuspended = 0xE0000020;
inline constexpr std::uint32_t kIOMessageServiceIsResumed = 0xE0000030;
inline constexpr std::uint32_t kIOMessageServiceIsRequestingClose = 0xE0000100;
inline constexpr std::uint32_t kIOMessageServiceIsAttemptingOpen = 0xE0000101;
inline constexpr std::uint32_t kIOMessageServiceWasClosed = 0xE0000110;
inline constexpr std::uint32_t kIOMessageServiceBusyStateChange = 0xE0000120;

inline constexpr std::uint8_t kUSBOut = 0;
inline constexpr std::uint8_t kUSBIn = 1;
inline constexpr std::uint8_t kUSBControl = 0;
inline constexpr std::uint8_t kUSBIsoc = 1;
inline constexpr std::uint8_t kUSBBulk = 2;
inline constexpr std::uint8_t kUSBInterrupt = 3;

struct PipeProperties {
    std::uint8_t direction = kUSBOut;
    std::uint8_t number = 0;  // endpoint number without the direction bit
    std::uint8_t transferType = kUSBControl;
    std::uint16_t maxPacketSize = 0;
    std::uint8_t interval = 0;
};

struct ConfigurationDescriptor {
    std::uint8_t bConfigurationValue = 0;
    std::uint8_t bNumInterfaces = 0;
};

// Registry properties of a device; absent ones are std::nullopt.
struct DeviceProperties {
    std::optional<std::uint32_t> idVendor;
    std::optional<std::uint32_t> idProduct;
    std::optional<std::uint32_t> bcdDevice;  // the release number
    std::optional<std::uint32_t> locationID;
    std::optional<std::uint64_t> sessionID;   // unique while the device stays attached
    std::optional<std::string> registryName;  // the product name
    std::optional<std::string> vendorName;    // "USB Vendor Name"
};

// A request on the default control pipe (the timed device request). CLEAR_FEATURE(ENDPOINT_HALT)
// to an endpoint also resets the host's side of that pipe.
struct DeviceRequest {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    void* pData = nullptr;
    std::uint32_t wLenDone = 0;  // out: bytes of the data stage
    std::uint32_t noDataTimeout = 0;
    std::uint32_t completionTimeout = 0;
};

inline constexpr std::uint8_t kUSBRequestGetStatus = 0;
inline constexpr std::uint8_t kUSBRequestClearFeature = 1;
inline constexpr std::uint16_t kUSBFeatureEndpointHalt = 0;
inline constexpr std::uint8_t kUSBRequestTypeEndpointOut = 0x02;  // host to device, standard
inline constexpr std::uint8_t kUSBRequestTypeEndpointIn = 0x82;   // device to host, standard

// Which interfaces an interface search yields; kUSBFindInterfaceDontCare matches any value.
inline constexpr std::uint16_t kUSBFindInterfaceDontCare = 0xFFFF;
struct InterfaceRequest {
    std::uint16_t interfaceClass = kUSBFindInterfaceDontCare;
    std::uint16_t interfaceSubClass = kUSBFindInterfaceDontCare;
    std::uint16_t interfaceProtocol = kUSBFindInterfaceDontCare;
    std::uint16_t alternateSetting = kUSBFindInterfaceDontCare;
};
inline bool interfaceMatches(const InterfaceRequest& request, std::uint8_t interfaceClass,
                             std::uint8_t subClass, std::uint8_t protocol,
                             std::uint8_t alternateSetting) {
    auto fits = [](std::uint16_t wanted, std::uint8_t value) {
        return wanted == kUSBFindInterfaceDontCare || wanted == value;
    };
    return fits(request.interfaceClass, interfaceClass) &&
           fits(request.interfaceSubClass, subClass) && fits(request.interfaceProtocol, protocol) &&
           fits(request.alternateSetting, alternateSetting);
}

// result, bytes transferred. Runs on a thread of the backend, never inside the caller's call.
using ReadCompletion = std::function<void(IOReturn result, std::uint32_t count)>;
// message type. Runs on a thread of the backend or of the client that caused the message.
using InterestCallback = std::function<void(std::uint32_t messageType)>;

// One interface of an opened device. Pipe references count the interface's endpoints from 1.
class Interface {
public:
    virtual ~Interface() = default;
    virtual IOReturn getInterfaceClass(std::uint8_t& interfaceClass) = 0;
    virtual IOReturn getInterfaceNumber(std::uint8_t& number) = 0;
    virtual IOReturn open() = 0;
    virtual IOReturn close() = 0;
    virtual IOReturn getNumEndpoints(std::uint8_t& count) = 0;
    virtual IOReturn getPipeProperties(std::uint8_t pipeRef, PipeProperties& properties) = 0;
    // Time-outs in milliseconds; 0 is none. A timed-out transfer answers kIOUSBTransactionTimeout,
    // one ended by abortPipe or resetPipe from another thread kIOReturnAborted.
    virtual IOReturn writePipe(std::uint8_t pipeRef, std::span<const std::uint8_t> data,
                               std::uint32_t noDataTimeoutMs,
                               std::uint32_t completionTimeoutMs) = 0;
    // size: in, the buffer size; out, the bytes read.
    virtual IOReturn readPipe(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t& size,
                              std::uint32_t noDataTimeoutMs, std::uint32_t completionTimeoutMs) = 0;
    // One asynchronous read; the buffer must stay valid until the completion has run.
    virtual IOReturn readPipeAsync(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t size,
                                   ReadCompletion completion) = 0;
    // Ends every transfer of the pipe; pending asynchronous reads complete with kIOReturnAborted.
    virtual IOReturn abortPipe(std::uint8_t pipeRef) = 0;
    // Ends the pipe's transfers as abortPipe does and resets the host's side of the pipe.
    virtual IOReturn resetPipe(std::uint8_t pipeRef) = 0;
    // Success, or kIOUSBPipeStalled while the endpoint is halted (GET_STATUS to the endpoint).
    virtual IOReturn getPipeStatus(std::uint8_t pipeRef) = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual DeviceProperties properties() = 0;
    virtual IOReturn getLocationID(std::uint32_t& locationID) = 0;
    virtual IOReturn open() = 0;
    // Like open(), but asks the holder to close first.
    virtual IOReturn openSeize() = 0;
    virtual IOReturn close() = 0;
    virtual IOReturn getConfigurationDescriptor(std::uint8_t index,
                                                ConfigurationDescriptor& descriptor) = 0;
    virtual IOReturn getConfiguration(std::uint8_t& value) = 0;
    virtual IOReturn setConfiguration(std::uint8_t value) = 0;
    // The interfaces of the current configuration (first alternate setting each). Needs open().
    virtual IOReturn interfaces(std::vector<std::unique_ptr<Interface>>& out) = 0;
    // Those of interfaces() that match the request, in the same order.
    virtual IOReturn findInterfaces(const InterfaceRequest& request,
                                    std::vector<std::unique_ptr<Interface>>& out) = 0;
    // Needs open().
    virtual IOReturn deviceRequest(DeviceRequest& request) = 0;
    // General-interest messages of the device; 0 when the device is gone.
    virtual std::uint64_t addInterestNotification(InterestCallback callback) = 0;
    virtual void removeInterestNotification(std::uint64_t token) = 0;
};

// arrived: true on arrival, false on removal. A removed device's properties are those it had.
using HotplugCallback = std::function<void(std::unique_ptr<Device> device, bool arrived)>;

class Host {
public:
    virtual ~Host() = default;
    // Every USB device attached now, each as a new client.
    virtual std::vector<std::unique_ptr<Device>> devices() = 0;
    // Reports every device present now as arrived before it returns (on the calling thread),
    // later arrivals and removals on a thread of the backend. Where the system sends no hotplug
    // events the device list is polled instead. 0 on failure.
    virtual std::uint64_t addHotplugWatch(HotplugCallback callback) = 0;
    virtual void removeHotplugWatch(std::uint64_t token) = 0;
};

// The process's host: the one a test installed, else the one the program publishes under
// kPublishedHostSymbol (an exported C function answering a pointer to it), else libusb.
std::shared_ptr<Host> host();
inline constexpr const char* kPublishedHostSymbol = "mfpPublishedUsbHost";
// Installs a host for tests; nullptr restores libusb.
void setHostForTesting(std::shared_ptr<Host> host);

// Location id of a bus number and a port path (see the top of this file).
std::uint32_t locationIDFromPortPath(unsigned bus, std::span<const std::uint8_t> ports);

}  // namespace platform::usb
