/*
 * Wraps the platform's USB interface and device so that a failing return code becomes an
 * exception, and keeps track of whether each is open. Open and Close can be repeated without harm,
 * and the destructors close what is still open. Calls go straight to the platform object and
 * return its result, except the asynchronous read: its completion is posted to the event source
 * made by CreateAsyncEventSource, and the callback runs there. That source has to exist before the
 * first asynchronous read, and the object holds it only weakly.
 */
#include "Listernak/DeviceAccess/USBDeviceX.h"

#include <algorithm>
#include <vector>

#include "Listernak/Common/MacUtilities/Exceptions.h"

using platform::usb::IOReturn;
using platform::usb::kIOReturnNotFound;
using platform::usb::kIOReturnSuccess;

void ThrowIfError(IOReturn code, const char* name) {
    // The name ends up in the exception and is the only hint of which call failed, so each caller
    // passes its own.
    if (code != kIOReturnSuccess) throw MacUtilities::OSException(name, code);
}

namespace {

// One asynchronous read: the platform fills the read's own bytes, which outlive the read.
struct AsyncRead {
    // Sized once, before the read starts, and not resized afterwards, because the platform holds a
    // pointer to the data.
    std::vector<std::uint8_t> bytes;
    IOAsyncReadCallback callback;
    void* refcon;
};

}  // namespace

USBInterfaceX::USBInterfaceX(std::unique_ptr<platform::usb::Interface> interface)
    : interface_(std::move(interface)) {}

USBInterfaceX::~USBInterfaceX() {
    // A destructor must not let an exception out, as that would end the process; a failing close
    // is dropped here. Call Close directly to learn of the failure.
    try {
        Close();
    } catch (...) {
    }
}

void USBInterfaceX::Open(bool seize) {
    // An interface already open stays as it is, and no second open reaches the platform that a
    // single Close would leave unbalanced.
    if (open_) return;
    // The platform has no seize for an interface: the device's open already asked the holder.
    ThrowIfError(interface_->open(), seize ? "USBInterfaceOpenSeize" : "USBInterfaceOpen");
    // Reached only when the platform's open succeeded, so a failed Open can be tried again and
    // leaves nothing to close.
    open_ = true;
}

void USBInterfaceX::Close() {
    if (!open_) return;
    // Cleared before the call: when the close fails and throws, the destructor does not try it a
    // second time.
    open_ = false;
    ThrowIfError(interface_->close(), "USBInterfaceClose");
}

void USBInterfaceX::ResetPipe(std::uint8_t index) {
    ThrowIfError(interface_->resetPipe(index), "ResetPipe");
}

void USBInterfaceX::AbortPipe(std::uint8_t index) {
    // The default pipe's requests are synchronous and bounded by their own time-outs.
    if (index == 0) return;
    ThrowIfError(interface_->abortPipe(index), "AbortPipe");
}

void USBInterfaceX::GetPipeStatus(std::uint8_t index) {
    ThrowIfError(interface_->getPipeStatus(index), "GetPipeStatus");
}

void USBInterfaceX::GetPipeProperties(std::uint8_t index, std::uint8_t& direction,
                                      std::uint8_t& number, std::uint8_t& type,
                                      std::uint16_t& maxPacketSize, std::uint8_t& interval) {
    platform::usb::PipeProperties p;
    // A failure throws before the assignments below, so the caller's variables keep their old
    // values.
    ThrowIfError(interface_->getPipeProperties(index, p), "GetPipeProperties");
    direction = p.direction;
    number = p.number;
    type = p.transferType;
    maxPacketSize = p.maxPacketSize;
    interval = p.interval;
}

void USBInterfaceX::WritePipe(std::uint8_t index, const void* buffer, std::uint32_t size,
                              std::uint32_t noDataTimeout, std::uint32_t completionTimeout) {
    // A view of the caller's bytes, not a copy; the buffer has to stay valid until the call
    // returns.
    std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(buffer), size);
    ThrowIfError(interface_->writePipe(index, data, noDataTimeout, completionTimeout), "WritePipe");
}

void USBInterfaceX::ReadPipeTO(std::uint8_t index, void* buffer, std::uint32_t& size,
                               std::uint32_t noDataTimeout, std::uint32_t completionTimeout) {
    // The size goes to the platform by reference, so the count is already stored in the caller's
    // variable when ThrowIfError looks at the code.
    ThrowIfError(interface_->readPipe(index, static_cast<std::uint8_t*>(buffer), size,
                                      noDataTimeout, completionTimeout),
                 "ReadPipeTO");
}

void USBInterfaceX::ReadPipeAsync(std::uint8_t index, std::uint32_t size,
                                  IOAsyncReadCallback callback, void* refcon) {
    // Shared with the completion below, which keeps the bytes alive until the platform has
    // finished, even if this object or the caller is gone by then.
    auto read =
        std::make_shared<AsyncRead>(AsyncRead{std::vector<std::uint8_t>(size), callback, refcon});
    // The source is fixed when the read starts: a source created later does not receive this
    // read's completion, and with no source at all the callback is not called.
    std::weak_ptr<platform::usb::NotificationPort> source = eventSource_;
    const IOReturn result = interface_->readPipeAsync(
        index, read->bytes.data(), size, [read, source](IOReturn r, std::uint32_t count) {
            // Checked here when the read completes and again when the posted work runs, since the
            // source may be released in between. The posted work captures the source weakly, as a
            // strong reference held in the port's own queue would keep the port alive.
            std::shared_ptr<platform::usb::NotificationPort> port = source.lock();
            if (!port) return;
            port->post([read, weak = source, r, count] {
                if (weak.expired()) return;
                // The count is limited to the buffer's size: for a read of 512 bytes a reported
                // 600 is passed on as 512, so the callback does not read past the end.
                const std::uint32_t n =
                    std::min<std::uint32_t>(count, static_cast<std::uint32_t>(read->bytes.size()));
                read->callback(read->refcon, r, read->bytes.data(), n);
            });
        });
    ThrowIfError(result, "ReadPipeAsync");
}

std::shared_ptr<platform::usb::NotificationPort> USBInterfaceX::CreateAsyncEventSource() {
    std::shared_ptr<platform::usb::NotificationPort> source =
        platform::usb::NotificationPort::create();
    // The code is not zero, so this always throws and the lines below have a source.
    if (!source) ThrowIfError(platform::usb::kIOReturnNoMemory, "CreateInterfaceAsyncEventSource");
    // Only a weak reference is kept. When the caller drops the source, completions that are still
    // to come find it expired, which is how asynchronous reads are shut off.
    eventSource_ = source;
    return source;
}

std::uint8_t USBInterfaceX::GetNumEndpoints() {
    std::uint8_t count = 0;
    // The default pipe is not counted: with a count of 3 the pipes have the indexes 1 to 3.
    ThrowIfError(interface_->getNumEndpoints(count), "GetNumEndpoints");
    return count;
}

std::uint8_t USBInterfaceX::GetInterfaceNumber() {
    std::uint8_t number = 0;
    ThrowIfError(interface_->getInterfaceNumber(number), "GetInterfaceNumber");
    return number;
}

std::uint8_t USBInterfaceX::GetInterfaceClass() {
    std::uint8_t interfaceClass = 0;
    ThrowIfError(interface_->getInterfaceClass(interfaceClass), "GetInterfaceClass");
    return interfaceClass;
}

// ---------------------------------------------------------------------------------------------

USBDeviceX::USBDeviceX(MacUtilities::io_service_t service) : service_(std::move(service)) {
    // Tests the member, because the parameter has been moved from. The other methods reach the
    // device through service_ without checking it again.
    if (!service_) ThrowIfError(platform::usb::kIOReturnBadArgument, "USBDeviceX");
}

USBDeviceX::~USBDeviceX() {
    try {
        Close();
    } catch (...) {
    }
}

void USBDeviceX::Open(bool seize) {
    // On a device already open the seize flag has no effect; Close it first to open it in the
    // other way.
    if (open_) return;
    if (seize) {
        ThrowIfError(device().openSeize(), "USBDeviceOpenSeize");
    } else {
        ThrowIfError(device().open(), "USBDeviceOpen");
    }
    open_ = true;
}

void USBDeviceX::Close() {
    if (!open_) return;
    // Cleared first for the same reason as in the interface's Close.
    open_ = false;
    ThrowIfError(device().close(), "USBDeviceClose");
}

namespace {
std::uint16_t Property16(const std::optional<std::uint32_t>& value, const char* name) {
    // A property the device does not have is thrown as not found, so the value is read only when
    // there is one.
    if (!value) ThrowIfError(kIOReturnNotFound, name);
    // The platform gives 32 bits while these descriptor fields have 16; only the low half is kept,
    // so 0x000104A9 would become 0x04A9.
    return static_cast<std::uint16_t>(*value);
}
}  // namespace

std::uint16_t USBDeviceX::GetVendor() {
    return Property16(device().properties().idVendor, "GetDeviceVendor");
}

std::uint16_t USBDeviceX::GetProduct() {
    return Property16(device().properties().idProduct, "GetProduct");
}

std::uint16_t USBDeviceX::GetReleaseNumber() {
    return Property16(device().properties().bcdDevice, "GetReleaseNumber");
}

std::uint32_t USBDeviceX::GetLocationID() {
    std::uint32_t location = 0;
    ThrowIfError(device().getLocationID(location), "GetLocationID");
    return location;
}

platform::usb::ConfigurationDescriptor USBDeviceX::GetConfigurationDescriptorPtr(
    std::uint8_t index) {
    // Returned by value, despite the name, so the caller has nothing to release and can keep it
    // after the device is closed.
    platform::usb::ConfigurationDescriptor descriptor;
    ThrowIfError(device().getConfigurationDescriptor(index, descriptor),
                 "GetConfigurationDescriptorPtr");
    return descriptor;
}

std::uint8_t USBDeviceX::GetConfiguration() {
    std::uint8_t value = 0;
    ThrowIfError(device().getConfiguration(value), "GetConfiguration");
    return value;
}

void USBDeviceX::SetConfiguration(std::uint8_t value) {
    ThrowIfError(device().setConfiguration(value), "SetConfiguration");
}

std::vector<std::unique_ptr<platform::usb::Interface>> USBDeviceX::CreateInterfaceIterator(
    const platform::usb::InterfaceRequest& request) {
    std::vector<std::unique_ptr<platform::usb::Interface>> found;
    // A search that succeeds without a match gives an empty list and no exception; the caller has
    // to check for it before taking the first element.
    ThrowIfError(device().findInterfaces(request, found), "CreateInterfaceIterator");
    return found;
}

void USBDeviceX::DeviceRequest(platform::usb::DeviceRequest& request) {
    // The request is passed on by reference, so anything the platform writes into it reaches the
    // caller.
    ThrowIfError(device().deviceRequest(request), "DeviceRequest");
}
