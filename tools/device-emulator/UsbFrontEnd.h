// The USB side of the emulated device, on the in-process USB double: command blocks arrive as
// bulk-out writes (the header and the body may come in separate writes), the reply is handed
// out to bulk-in reads of whatever size the host asks for, and a scan-button press is an
// 8-byte interrupt-in message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"

namespace device_emulator {

class UsbFrontEnd {
public:
    // The emulator must outlive every use of the attached device.
    explicit UsbFrontEnd(DeviceEmulator& device);

    // A fake device (a printer interface, then the scanner interface) at the location id,
    // plugged into the host.
    std::shared_ptr<platform::usb::testing::FakeDevice> attach(
        platform::usb::testing::FakeHost& host, std::uint32_t locationId);

    // The scan-button message: 0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00.
    void pressScanButton();

    // The wire itself, for a bridge from another USB stack (the fake device above uses it):
    // bytes the host wrote to the bulk-out pipe, and a bulk-in read of up to `requested`
    // bytes (kIOUSBTransactionTimeout while the device has nothing to say).
    void bulkOut(std::span<const std::uint8_t> data);
    platform::usb::IOReturn bulkIn(std::uint32_t requested, std::vector<std::uint8_t>& out);
    // Where interrupt-in messages go when no fake device is attached.
    void setInterruptSink(std::function<void(std::span<const std::uint8_t>)> sink);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace device_emulator
