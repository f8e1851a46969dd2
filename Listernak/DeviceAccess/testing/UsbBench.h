// A USB bench for the interface library's USB tests: the in-process USB double as the process's
// host, a fast clock for the discovery's waits (sleeps a thousand times shorter, the
// configuration wait a hundred times shorter) that records every sleep asked for, and scanner
// devices whose bulk-in reads follow a script.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Listernak/DeviceAccess/USBClock.h"
#include "platform/usb/testing/UsbDouble.h"

namespace lstktest {

// The error code a command throws, 0 when it goes through.
std::int64_t ResultOf(const std::function<void()>& command);

class FastUSBClock final : public Scanner::USBClock {
public:
    std::uint64_t TickCount() override;
    void SleepMilliseconds(int milliseconds) override;
    void SleepMicroseconds(std::uint64_t microseconds) override;
    timespec FutureTime(long milliseconds) override;

    // Moves the tick count on to `ticks` (real ticks are added from then on). The count is
    // shared by every clock of the process and never goes back, as the re-open guard is
    // process-wide too; false when it is already past.
    bool SetTickCount(std::uint64_t ticks);
    std::vector<std::uint64_t> Sleeps() const;  // microseconds asked for, in order
    void ClearSleeps();

private:
    mutable std::mutex mutex_;
    std::vector<std::uint64_t> sleeps_;
};

// One answer of a bulk-in read: bytes (at most what the read asks for), or a failure.
struct BulkInAnswer {
    std::vector<std::uint8_t> bytes;
    platform::usb::IOReturn result = platform::usb::kIOReturnSuccess;
};

class ScriptedBulkIn {
public:
    void Queue(BulkInAnswer answer);
    // Whole replies handed out to reads of whatever size, as a device does.
    void QueueReply(std::vector<std::uint8_t> bytes);
    platform::usb::IOReturn Read(std::uint32_t requested, std::vector<std::uint8_t>& out);

private:
    std::mutex mutex_;
    std::deque<BulkInAnswer> answers_;
};

class UsbBench {
public:
    UsbBench();
    ~UsbBench();
    UsbBench(const UsbBench&) = delete;
    UsbBench& operator=(const UsbBench&) = delete;

    // A scanner at the location (bulk out 0x01, bulk in 0x82 of `packetSize`, interrupt in
    // 0x83), reading from `script` when one is given.
    std::shared_ptr<platform::usb::testing::FakeDevice> Plug(
        std::uint32_t location, std::uint16_t vendor = 0x0A5F, std::uint16_t product = 0x0042,
        std::uint16_t release = 0x0100, std::shared_ptr<ScriptedBulkIn> script = nullptr,
        std::uint16_t packetSize = 512);
    // A device of the given interfaces.
    std::shared_ptr<platform::usb::testing::FakeDevice> PlugWith(
        std::uint32_t location, std::vector<platform::usb::testing::FakeInterfaceSpec> interfaces,
        std::uint16_t vendor = 0x0A5F, std::uint16_t product = 0x0042);

    platform::usb::testing::FakeHost& Host() { return *host_; }
    FastUSBClock& Clock() { return clock_; }

private:
    std::shared_ptr<platform::usb::testing::FakeHost> host_;
    FastUSBClock clock_;
};

}  // namespace lstktest
