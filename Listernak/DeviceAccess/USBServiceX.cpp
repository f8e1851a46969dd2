/*
 * Carries out single transfers on an opened device and interface, each inside Perform, which
 * records the outcome and returns false because the work is over by then. Control requests and
 * timed transfers are direct calls. The untimed read queues an asynchronous read and runs the
 * calling thread's run loop until ReadCompletion has stored the data and stopped the loop. The
 * result, the count, the request and the read's buffer are members without a lock, so one object
 * must carry one transfer at a time.
 */
#include "Listernak/DeviceAccess/USBServiceX.h"

#include <algorithm>
#include <cstring>

#include "Listernak/Common/MacUtilities/DeviceNotificator.h"
#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/USBPipe.h"
#include "platform/runloop/RunLoop.h"

std::atomic<bool> USBServiceX::sFirstRunLoopRead{true};

namespace {
// Throws std::bad_cast for a pipe of another class; as the calls are made inside Perform, this is
// recorded as -1.
USBPipeX& PipeX(USBPipe& pipe) { return dynamic_cast<USBPipeX&>(pipe); }
}  // namespace

template <class Operation>
bool USBServiceX::Perform(Operation operation) {
    try {
        // Both pointers are required even though an operation uses just one of them.
        if (device_ == nullptr || interface_ == nullptr) {
            ThrowIfError(platform::usb::kIOReturnNotOpen, "USBServiceX");
        }
        operation();
        // Set after the operation, so an operation that ends with a failure code has to throw, or
        // the code would be replaced by 0.
        result_ = 0;
        return false;
    } catch (const MacUtilities::OSException& e) {
        result_ = static_cast<std::int32_t>(e.GetErrorCode());
        throw;
    } catch (...) {
        result_ = -1;
        throw;
    }
}

void USBServiceX::FillRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, void* data, std::uint32_t length,
                              std::uint32_t noDataTimeout, std::uint32_t completionTimeout) {
    // Starts from an empty request, so nothing of the previous one is carried over.
    request_ = platform::usb::DeviceRequest{};
    request_.bmRequestType = requestType;
    request_.bRequest = request;
    request_.wValue = value;
    request_.wIndex = index;
    // The length field has 16 bits: 70000 is capped to 65535, where a plain cast would wrap it to
    // 4464.
    request_.wLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(length, 0xFFFF));
    request_.pData = data;
    request_.noDataTimeout = noDataTimeout;
    request_.completionTimeout = completionTimeout;
}

// Control requests go to the default pipe, the only control pipe of these devices.
bool USBServiceX::ControlRequest(USBPipe& pipe, const USBRequestSetup& setup) {
    return Perform([&] {
        if (PipeX(pipe).GetIndex() != 0) {
            ThrowIfError(platform::usb::kIOReturnBadArgument, "ControlRequest");
        }
        FillRequest(setup.requestType, setup.request, setup.value, setup.index, setup.data,
                    setup.length, setup.noDataTimeout, setup.completionTimeout);
        device_->DeviceRequest(request_);
    });
}

bool USBServiceX::DeviceRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, void* data, std::uint32_t length,
                                std::uint32_t noDataTimeout, std::uint32_t completionTimeout) {
    return Perform([&] {
        FillRequest(requestType, request, value, index, data, length, noDataTimeout,
                    completionTimeout);
        device_->DeviceRequest(request_);
    });
}

bool USBServiceX::Write(USBPipe& pipe, const void* buffer, std::uint32_t size,
                        std::uint32_t noDataTimeout, std::uint32_t completionTimeout) {
    return Perform([&] {
        actCount_ = size;
        interface_->WritePipe(PipeX(pipe).GetIndex(), buffer, size, noDataTimeout,
                              completionTimeout);
    });
}

bool USBServiceX::Read(USBPipe& pipe, void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                       std::uint32_t completionTimeout) {
    return Perform([&] {
        // Goes in as the room in the buffer and comes back as the bytes received, for example 512
        // in and 13 out.
        actCount_ = size;
        interface_->ReadPipeTO(PipeX(pipe).GetIndex(), buffer, actCount_, noDataTimeout,
                               completionTimeout);
    });
}

bool USBServiceX::Read(USBPipe& pipe, void* buffer, std::uint32_t size) {
    return Perform([&] {
        // All the fields ReadCompletion uses are set before a read is queued.
        actCount_ = size;
        readBuffer_ = buffer;
        readSize_ = size;
        readCompleted_ = false;
        const std::uint8_t index = PipeX(pipe).GetIndex();
        std::shared_ptr<platform::usb::NotificationPort> source =
            interface_->CreateAsyncEventSource();
        platform::runloop::RunLoop& loop = platform::runloop::RunLoop::current();
        // Declared after the source, so it is destroyed first, while the source still exists.
        MacUtilities::CFRunLoopSourceAdder adder(loop, *source, platform::runloop::kDefaultMode);
        bool flushed = false;
        // The exchange lets exactly one caller take this branch, even when several threads read
        // for the first time together.
        if (sFirstRunLoopRead.exchange(false)) {
            // A short read aborted at once (the platform's asynchronous reads have no time-outs;
            // this one needs none). Its completion may be the one that ends this read.
            interface_->ReadPipeAsync(index, size, &CallReadCompletion, this);
            interface_->AbortPipe(index);
            flushed = true;
        }
        interface_->ReadPipeAsync(index, size, &CallReadCompletion, this);
        // Returns once ReadCompletion has stopped the loop.
        loop.runUntilStopped(platform::runloop::kDefaultMode);
        // A completion that arrives from here on finds no buffer and returns without touching the
        // caller's memory.
        readBuffer_ = nullptr;
        // The read that did not end this one would take the next packet for a read that has
        // gone: it is ended too, its completion dropped with the source.
        if (flushed) {
            // A failed abort is ignored so that it cannot replace the result of the read itself.
            try {
                interface_->AbortPipe(index);
            } catch (...) {
            }
        }
        // Without this throw Perform would record 0 over the code that ReadCompletion stored.
        if (result_ != 0) throw MacUtilities::OSException("ReadPipeAsync", result_);
    });
}

void USBServiceX::CallReadCompletion(void* refcon, platform::usb::IOReturn result,
                                     const std::uint8_t* bytes, std::uint32_t count) {
    static_cast<USBServiceX*>(refcon)->ReadCompletion(result, bytes, count);
}

// Only the first completion of a read counts: later ones queued behind it find it completed.
void USBServiceX::ReadCompletion(platform::usb::IOReturn result, const std::uint8_t* bytes,
                                 std::uint32_t count) {
    // Guards both the caller's buffer and the stored result: a second completion, or one without a
    // buffer, changes neither.
    if (readCompleted_ || readBuffer_ == nullptr) return;
    readCompleted_ = true;
    platform::runloop::RunLoop::current().stop();
    // Never copies more than the caller's buffer holds: 600 bytes for a 512-byte read give 512.
    // With nothing received the copy is skipped, since memcpy must not be given a null pointer
    // even for zero bytes.
    const std::uint32_t n = std::min(count, readSize_);
    if (n != 0) std::memcpy(readBuffer_, bytes, n);
    result_ = static_cast<std::int32_t>(result);
    actCount_ = n;
}
