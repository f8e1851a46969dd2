/*
 * Turns operations on a pipe into commands and answers questions about the endpoint behind it.
 * Creating a command starts no transfer: the pipe keeps the command, and a sequencer runs the
 * pointer it gets and reports back through CommandComplete, which destroys it. The pipe has room
 * for one command at a time. USBPipeX reads the endpoint's properties from the interface at the
 * first question, and sends its immediate calls to the device or interface without a command.
 */
#include "Listernak/DeviceAccess/USBPipe.h"

#include "Listernak/Common/MacUtilities/Exceptions.h"

namespace {
constexpr std::uint8_t kRequestTypeEndpointOut = 0x02;  // host to device, standard, endpoint
constexpr std::uint8_t kRequestTypeEndpointIn = 0x82;   // device to host, standard, endpoint
constexpr std::uint16_t kClearFeature = 1;
constexpr std::uint16_t kGetStatus = 0;
constexpr std::uint16_t kEndpointHalt = 0;
// IOKit's code for a stalled pipe, which IsStalled tells apart from real failures.
constexpr platform::usb::IOReturn kPipeStalled = 0xE000404F;
}  // namespace

USBPipe::USBPipe(std::uint8_t direction, std::uint8_t type, std::uint16_t maxPacketSize)
    : direction_(direction), type_(type), maxPacketSize_(maxPacketSize) {}

USBPipe::~USBPipe() = default;

// The sequencer calls this once it is done with the command; pointers to it are invalid from here
// on.
void USBPipe::CommandComplete() { command_.reset(); }

USBCommand* USBPipe::SetCommand(std::unique_ptr<USBCommand> command) {
    // A command still held is destroyed by this, so a new one must not be created while the former
    // is running or waiting to run.
    command_ = std::move(command);
    return command_.get();
}

std::uint16_t USBPipe::GetWIndex() {
    const std::uint16_t number = GetEndpointNumber();
    // The endpoint address as USB requests carry it, with bit 7 set for the direction in: endpoint
    // 1 in gives 0x81, endpoint 2 out gives 0x02.
    return GetDirection() == kIn ? static_cast<std::uint16_t>(number + 0x80) : number;
}

USBCommand* USBPipe::ControlRequest(const USBRequestSetup& setup) {
    return SetCommand(std::make_unique<ControlRequestCommand>(*this, setup));
}

USBCommand* USBPipe::IO(void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                        std::uint32_t completionTimeout) {
    // A pipe that is neither in nor out, such as a control pipe, has no plain transfer and is
    // refused before a command is created.
    switch (GetDirection()) {
        case kOut:
            return Write(buffer, size, noDataTimeout, completionTimeout);
        case kIn:
            return Read(buffer, size, noDataTimeout, completionTimeout);
        default:
            throw MacUtilities::OSException("USBPipe::IO", -1);
    }
}

USBCommand* USBPipe::Read(void* buffer, std::uint32_t size) {
    // The command keeps the caller's pointer, so the buffer has to live until the command has
    // finished.
    return SetCommand(std::make_unique<ReadPipeCommand>(*this, buffer, size));
}

USBCommand* USBPipe::Read(void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                          std::uint32_t completionTimeout) {
    return SetCommand(
        std::make_unique<ReadPipeCommand>(*this, buffer, size, noDataTimeout, completionTimeout));
}

USBCommand* USBPipe::Write(const void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                           std::uint32_t completionTimeout) {
    return SetCommand(
        std::make_unique<WritePipeCommand>(*this, buffer, size, noDataTimeout, completionTimeout));
}

// ---------------------------------------------------------------------------------------------

USBPipeX::USBPipeX(USBDeviceX& device, USBInterfaceX& interface, std::uint8_t index)
    : USBPipe(kIn, kBulk, 0), device_(device), interface_(interface), index_(index) {}

void USBPipeX::ReadProperties() {
    // Marked as read only after success: a failure is thrown to the caller, and the next question
    // tries again. Until then the fields hold the constructor's initial values, so code here
    // should go through the getters.
    if (propertiesRead_) return;
    interface_.GetPipeProperties(index_, direction_, endpointNumber_, type_, maxPacketSize_,
                                 interval_);
    propertiesRead_ = true;
}

std::uint8_t USBPipeX::GetDirection() {
    ReadProperties();
    return direction_;
}

std::uint8_t USBPipeX::GetEndpointNumber() {
    ReadProperties();
    return endpointNumber_;
}

std::uint8_t USBPipeX::GetType() {
    ReadProperties();
    return type_;
}

std::uint16_t USBPipeX::GetMaxPacketSize() {
    ReadProperties();
    return maxPacketSize_;
}

bool USBPipeX::IsStalled() {
    try {
        interface_.GetPipeStatus(index_);
        return false;
    } catch (const MacUtilities::OSException& e) {
        // Only a stall is an answer; other errors, such as a lost device, go on to the caller.
        if (e.GetErrorCode() == kPipeStalled) return true;
        throw;
    }
}

void USBPipeX::Abort() { interface_.AbortPipe(index_); }

void USBPipeX::Reset() { interface_.ResetPipe(index_); }

USBCommand* USBPipeX::GetStatus(void* buffer, std::uint32_t noDataTimeout,
                                std::uint32_t completionTimeout) {
    // The status of an endpoint is two bytes, so the buffer needs room for 2; it is filled only
    // once the command has run.
    return SetCommand(std::make_unique<DeviceRequestCommand>(
        *this, kRequestTypeEndpointIn, kGetStatus, 0, buffer, 2, noDataTimeout, completionTimeout));
}

USBCommand* USBPipeX::ClearFeatureEndPointHalt(std::uint32_t noDataTimeout,
                                               std::uint32_t completionTimeout) {
    // The request has no data stage, hence the null buffer and the length 0. The endpoint is named
    // by GetWIndex when the command starts.
    return SetCommand(std::make_unique<DeviceRequestCommand>(*this, kRequestTypeEndpointOut,
                                                             kClearFeature, kEndpointHalt, nullptr,
                                                             0, noDataTimeout, completionTimeout));
}

// Finishes as soon as it is started and waits for no time; its use is to bring a parent command to
// its next Completion.
USBCommand* USBPipeX::Delay() { return SetCommand(std::make_unique<DoNothingCommand>(this)); }

void USBPipeX::ClearFeatureEndPointHaltImmed(std::uint32_t noDataTimeout,
                                             std::uint32_t completionTimeout) {
    // Sent during this call, past the sequencer and the pipe's command, so a command held by the
    // pipe is untouched and a failure is thrown straight to the caller.
    platform::usb::DeviceRequest request;
    request.bmRequestType = kRequestTypeEndpointOut;
    request.bRequest = kClearFeature;
    request.wValue = kEndpointHalt;
    request.wIndex = GetWIndex();
    request.noDataTimeout = noDataTimeout;
    request.completionTimeout = completionTimeout;
    device_.DeviceRequest(request);
}
