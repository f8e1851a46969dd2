// The service that carries out single transfers on an opened device and interface. Every
// operation has finished when it returns; the result and the actual count stay for the
// command's Completion.
#pragma once

#include <atomic>
#include <cstdint>

#include "Listernak/DeviceAccess/USBCommand.h"
#include "Listernak/DeviceAccess/USBDeviceX.h"
#include "platform/usb/Usb.h"

class USBServiceX : public USBService {
public:
    // Either may be null while the device is not configured; nothing runs then.
    USBServiceX(USBDeviceX* device, USBInterfaceX* interface)
        : device_(device), interface_(interface) {}

    std::int32_t GetResult() override { return result_; }
    std::uint32_t GetActCount() override { return actCount_; }

    bool ControlRequest(USBPipe& pipe, const USBRequestSetup& setup) override;
    bool DeviceRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, void* data, std::uint32_t length,
                       std::uint32_t noDataTimeout, std::uint32_t completionTimeout);
    bool Write(USBPipe& pipe, const void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
               std::uint32_t completionTimeout) override;
    bool Read(USBPipe& pipe, void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
              std::uint32_t completionTimeout) override;
    // Runs the calling thread's run loop until the first completion of an asynchronous read
    // arrives; an abort of the pipe from another thread ends it.
    bool Read(USBPipe& pipe, void* buffer, std::uint32_t size) override;

    static void CallReadCompletion(void* refcon, platform::usb::IOReturn result,
                                   const std::uint8_t* bytes, std::uint32_t count);

    // The first run-loop read of the process starts with a short read that is aborted at once;
    // tests set it again.
    static void SetFirstRunLoopReadForTesting(bool first) { sFirstRunLoopRead = first; }

private:
    // Records 0, or the code of the failure (-1 for anything but an OSException) and throws on.
    template <class Operation>
    bool Perform(Operation operation);
    void ReadCompletion(platform::usb::IOReturn result, const std::uint8_t* bytes,
                        std::uint32_t count);
    void FillRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, void* data, std::uint32_t length,
                     std::uint32_t noDataTimeout, std::uint32_t completionTimeout);

    static std::atomic<bool> sFirstRunLoopRead;

    USBDeviceX* device_;
    USBInterfaceX* interface_;
    std::int32_t result_ = 0;
    platform::usb::DeviceRequest request_;
    std::uint32_t actCount_ = 0;
    // The run-loop read in progress.
    void* readBuffer_ = nullptr;
    std::uint32_t readSize_ = 0;
    bool readCompleted_ = false;
};
