/*
 * Puts a fake USB host and a fast clock in place of the process's own for as long as a UsbBench
 * lives. Plugged devices can answer bulk-in reads from a ScriptedBulkIn, whose queue is guarded by
 * a mutex, as is the clock's list of sleeps. The clock's waits are shortened, but the sleeps are
 * recorded at the length asked for.
 */
#include "Listernak/DeviceAccess/testing/UsbBench.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Listernak/Common/MacUtilities/Exceptions.h"

namespace lstktest {

// Only ErrorCodeException becomes a code; any other exception passes through to the caller.
std::int64_t ResultOf(const std::function<void()>& command) {
    try {
        command();
        return 0;
    } catch (const MacUtilities::ErrorCodeException& e) {
        return e.GetErrorCode();
    }
}

using platform::usb::IOReturn;

namespace {
// Added to the system tick count and shared by all FastUSBClock objects; it only grows, so a new
// bench starts from where the last one left the count.
std::atomic<std::uint64_t> gTickOffset{0};
}  // namespace

std::uint64_t FastUSBClock::TickCount() {
    return gTickOffset + Scanner::SystemWaitClock().TickCount();
}

void FastUSBClock::SleepMilliseconds(int milliseconds) {
    // A negative time becomes zero before the cast, which would otherwise make it a huge unsigned
    // wait.
    SleepMicroseconds(static_cast<std::uint64_t>(std::max(0, milliseconds)) * 1000);
}

void FastUSBClock::SleepMicroseconds(std::uint64_t microseconds) {
    {
        // The lock covers only the recording, so other threads can read the list while this one
        // sleeps.
        std::lock_guard lock(mutex_);
        sleeps_.push_back(microseconds);
    }
    // The division drops the remainder: 5000 microseconds become 5, and anything below 1000
    // becomes 0.
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds / 1000));
}

timespec FastUSBClock::FutureTime(long milliseconds) {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Ten microseconds per millisecond asked for: 1000 ms add 10000. From tv_usec 995000 the sum
    // is 1005000, which carries one second and leaves 5000 microseconds, or 5000000 ns.
    const long long micros = static_cast<long long>(now.tv_usec) + milliseconds * 10LL;
    return timespec{static_cast<time_t>(now.tv_sec + micros / 1000000),
                    static_cast<long>(micros % 1000000) * 1000};
}

bool FastUSBClock::SetTickCount(std::uint64_t ticks) {
    const std::uint64_t now = TickCount();
    // A target equal to the current count is refused as well.
    if (ticks <= now) return false;
    gTickOffset += ticks - now;
    return true;
}

std::vector<std::uint64_t> FastUSBClock::Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void FastUSBClock::ClearSleeps() {
    std::lock_guard lock(mutex_);
    sleeps_.clear();
}

void ScriptedBulkIn::Queue(BulkInAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

void ScriptedBulkIn::QueueReply(std::vector<std::uint8_t> bytes) {
    Queue(BulkInAnswer{std::move(bytes), platform::usb::kIOReturnSuccess});
}

// A reply longer than the read is handed out over several reads.
IOReturn ScriptedBulkIn::Read(std::uint32_t requested, std::vector<std::uint8_t>& out) {
    std::lock_guard lock(mutex_);
    // An empty script looks like a device with nothing to send: the read times out and out is left
    // untouched.
    if (answers_.empty()) return platform::usb::kIOUSBTransactionTimeout;
    BulkInAnswer& next = answers_.front();
    // A failure is used up by one read, and bytes queued with it are not delivered.
    if (next.result != platform::usb::kIOReturnSuccess) {
        const IOReturn result = next.result;
        answers_.pop_front();
        return result;
    }
    // A 100-byte reply read 64 bytes at a time gives 64, then 36, and leaves the queue with the
    // second read. A read never joins two replies.
    const std::size_t n = std::min<std::size_t>(requested, next.bytes.size());
    out.assign(next.bytes.begin(), next.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    next.bytes.erase(next.bytes.begin(), next.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (next.bytes.empty()) answers_.pop_front();
    return platform::usb::kIOReturnSuccess;
}

UsbBench::UsbBench() : host_(std::make_shared<platform::usb::testing::FakeHost>()) {
    platform::usb::setHostForTesting(host_);
    Scanner::SetUSBClockForTesting(&clock_);
}

UsbBench::~UsbBench() {
    // The clock is a member of this bench, so the global pointer to it must be cleared before it
    // is destroyed.
    Scanner::SetUSBClockForTesting(nullptr);
    platform::usb::setHostForTesting(nullptr);
}

std::shared_ptr<platform::usb::testing::FakeDevice> UsbBench::Plug(
    std::uint32_t location, std::uint16_t vendor, std::uint16_t product, std::uint16_t release,
    std::shared_ptr<ScriptedBulkIn> script, std::uint16_t packetSize) {
    platform::usb::testing::FakeInterfaceSpec scanner = platform::usb::testing::scannerInterface();
    scanner.pipes[1].maxPacketSize = packetSize;
    platform::usb::DeviceProperties p;
    p.idVendor = vendor;
    p.idProduct = product;
    p.bcdDevice = release;
    p.locationID = location;
    auto device = std::make_shared<platform::usb::testing::FakeDevice>(
        p, std::vector{platform::usb::testing::printerInterface(), scanner});
    if (script) {
        // The callback holds its own share of the script, which therefore lives as long as the
        // callback does.
        device->onBulkIn = [script](std::uint32_t requested, std::vector<std::uint8_t>& out) {
            return script->Read(requested, out);
        };
    }
    host_->plug(device);
    return device;
}

std::shared_ptr<platform::usb::testing::FakeDevice> UsbBench::PlugWith(
    std::uint32_t location, std::vector<platform::usb::testing::FakeInterfaceSpec> interfaces,
    std::uint16_t vendor, std::uint16_t product) {
    platform::usb::DeviceProperties p;
    p.idVendor = vendor;
    p.idProduct = product;
    p.bcdDevice = 0x0100;
    p.locationID = location;
    auto device = std::make_shared<platform::usb::testing::FakeDevice>(p, std::move(interfaces));
    host_->plug(device);
    return device;
}

}  // namespace lstktest
