// In-process USB double: scriptable fake devices on a fake host, for tests and the device
// emulator. Install with platform::usb::setHostForTesting(fakeHost).
//
// A fake device receives every bulk-out write in onBulkOut and answers bulk-in reads from
// onBulkIn (or, without it, from bytes queued with queueBulkIn); interrupt-in messages are sent
// with sendInterrupt and interest messages with sendMessage. Asynchronous completions run on a
// thread of the double, as they would on the real backend. A transfer that answers
// kIOUSBPipeStalled halts its endpoint until a CLEAR_FEATURE(ENDPOINT_HALT) request.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/usb/ExclusiveOwnership.h"
#include "platform/usb/Usb.h"

namespace platform::usb::testing {

struct FakeInterfaceSpec {
    std::uint8_t interfaceClass = 0xFF;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::vector<PipeProperties> pipes;  // pipe references 1..n
};

// A scanner-like interface: vendor class, bulk out, bulk in, interrupt in.
FakeInterfaceSpec scannerInterface();
// A printer-class interface with one bulk pair.
FakeInterfaceSpec printerInterface();

class FakeDevice : public std::enable_shared_from_this<FakeDevice> {
public:
    FakeDevice(DeviceProperties properties, std::vector<FakeInterfaceSpec> interfaces,
               std::uint8_t configurationValue = 1);
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // --- scripting (set before the device is used) ---
    // Asked first by every open; a result other than success refuses it (a client outside
    // this process holding the device).
    std::function<IOReturn(bool seize)> openHook;
    // Every bulk-out write, in order.
    std::function<void(std::span<const std::uint8_t> data)> onBulkOut;
    // One bulk-in read of at most `requested` bytes; fills `out` and answers the result.
    // Without it a read takes queued bytes, waiting (real time) for them up to its completion
    // time-out, which gives kIOUSBTransactionTimeout.
    std::function<IOReturn(std::uint32_t requested, std::vector<std::uint8_t>& out)> onBulkIn;
    // Result of every bulk-out write; success by default.
    IOReturn writeResult = kIOReturnSuccess;
    // Answer of the interface class query (success by default).
    IOReturn interfaceClassResult = kIOReturnSuccess;

    void queueBulkIn(std::span<const std::uint8_t> bytes);
    // Completes the pending interrupt read, or keeps the message for the next one.
    void sendInterrupt(std::span<const std::uint8_t> message);
    void sendMessage(std::uint32_t messageType);
    // Removal: kIOMessageServiceIsTerminated, pending reads end, every later call fails.
    void detach();

    // --- observation ---
    std::vector<std::vector<std::uint8_t>> writes() const;
    std::vector<std::uint32_t> readRequests() const;
    std::vector<std::uint32_t> writeTimeouts() const;
    std::vector<std::uint32_t> readTimeouts() const;  // completion time-out of each read
    bool isOpen() const { return ownership_.isHeld(); }
    bool interfaceIsOpen(std::size_t index) const;
    bool interruptReadPending() const;
    // Pipe resets, aborts and default-pipe requests in order, by endpoint address:
    // "reset 0x82", "abort 0x83", "clear-halt 0x01", "get-status 0x82", "request 40 01 0000 0000".
    std::vector<std::string> pipeLog() const;
    bool isHalted(std::uint8_t endpointAddress) const;
    int openAttempts() const;
    std::uint8_t currentConfiguration() const;
    // Waits (real time, at most `timeoutMs`) until an interrupt read is pending.
    bool waitForInterruptRead(int timeoutMs) const;
    // Waits until the number of interest listeners reaches `count`.
    bool waitForInterestListeners(std::size_t count, int timeoutMs) const;

    const DeviceProperties& properties() const { return properties_; }

private:
    friend class FakeDeviceClient;
    friend class FakeInterfaceClient;
    struct PendingRead {
        std::uint8_t* buffer = nullptr;
        std::uint32_t size = 0;
        ReadCompletion completion;
    };
    void completeLater(ReadCompletion completion, IOReturn result, std::uint32_t count);
    // Ends a pending interrupt read and any blocked bulk-in read with kIOReturnAborted.
    void abortReads(const PipeProperties& pipe, const char* what);
    void noteStall(IOReturn result, std::uint8_t endpointAddress);
    void noteInterest(int delta);

    DeviceProperties properties_;
    std::vector<FakeInterfaceSpec> interfaces_;
    std::uint8_t configurationValue_;
    ExclusiveOwnership ownership_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool detached_ = false;
    std::uint8_t currentConfiguration_ = 0;
    std::vector<bool> interfaceOpen_;
    std::deque<std::uint8_t> bulkIn_;
    std::deque<std::vector<std::uint8_t>> interruptQueue_;
    std::optional<PendingRead> pendingInterrupt_;
    std::uint64_t bulkInAborts_ = 0;  // a blocked bulk-in read ends when this changes
    std::set<std::uint8_t> halted_;
    std::vector<std::string> pipeLog_;
    std::vector<std::vector<std::uint8_t>> writes_;
    std::vector<std::uint32_t> readRequests_;
    std::vector<std::uint32_t> writeTimeouts_;
    std::vector<std::uint32_t> readTimeouts_;
    int openAttempts_ = 0;
    std::size_t interestListeners_ = 0;
    struct CompletionQueue;
    std::shared_ptr<CompletionQueue> completions_;
    std::thread completionThread_;
};

class FakeHost : public Host {
public:
    ~FakeHost() override;
    // Attaches a device (reported to the hotplug watches on the calling thread).
    void plug(std::shared_ptr<FakeDevice> device);
    // Detaches a device: removal messages, then the hotplug watches.
    void unplug(const std::shared_ptr<FakeDevice>& device);

    std::vector<std::unique_ptr<Device>> devices() override;
    std::uint64_t addHotplugWatch(HotplugCallback callback) override;
    void removeHotplugWatch(std::uint64_t token) override;
    std::size_t hotplugWatchCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FakeDevice>> devices_;
    std::uint64_t nextToken_ = 1;
    std::vector<std::pair<std::uint64_t, HotplugCallback>> watches_;
};

// A client object of a fake device, as Host::devices() hands out.
std::unique_ptr<Device> makeClient(const std::shared_ptr<FakeDevice>& device);

}  // namespace platform::usb::testing
