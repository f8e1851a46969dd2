/*
 * Emulates a USB host in memory. FakeHost keeps the plugged devices and calls its hotplug watches,
 * makeClient() wraps a shared FakeDevice in a Device, and that hands out Interface objects acting
 * on the same FakeDevice. Clients remember whether they are open; pipe data, halts, logs and the
 * detached flag live in the device under mutex_. Bulk transfers are answered in the caller's
 * thread from hooks or queued bytes, while asynchronous reads finish on the device's completion
 * thread. Hooks and callbacks run with mutex_ released, so they may call back into the device.
 */
#include "platform/usb/testing/UsbDouble.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace platform::usb::testing {

namespace {
// Joins number and direction as USB does: number 2 inwards gives 0x82, number 1 outwards gives
// 0x01.
std::uint8_t endpointAddress(const PipeProperties& pipe) {
    return static_cast<std::uint8_t>(pipe.number | (pipe.direction == kUSBIn ? 0x80 : 0));
}
std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value & 0xFF);
    return text;
}
}  // namespace

// The order of the pipes fixes their references, which count from 1 in find(): 1 is bulk-out 0x01,
// 2 is bulk-in 0x82 and 3 is the interrupt pipe 0x83.
FakeInterfaceSpec scannerInterface() {
    FakeInterfaceSpec spec;
    spec.interfaceClass = 0xFF;
    spec.pipes = {
        PipeProperties{kUSBOut, 1, kUSBBulk, 512, 0},
        PipeProperties{kUSBIn, 2, kUSBBulk, 512, 0},
        PipeProperties{kUSBIn, 3, kUSBInterrupt, 8, 10},
    };
    return spec;
}

// Pipe references differ from endpoint numbers here: endpoint 4 is pipe 1 and endpoint 5 is pipe
// 2.
FakeInterfaceSpec printerInterface() {
    FakeInterfaceSpec spec;
    spec.interfaceClass = 7;
    spec.pipes = {
        PipeProperties{kUSBOut, 4, kUSBBulk, 512, 0},
        PipeProperties{kUSBIn, 5, kUSBBulk, 512, 0},
    };
    return spec;
}

// ---------------------------------------------------------------------------------------------

class FakeInterfaceClient : public Interface {
public:
    FakeInterfaceClient(std::shared_ptr<FakeDevice> device, std::size_t index)
        : device_(std::move(device)), index_(index) {}
    // Gives the interface back, so a client dropped while open does not block the next open().
    ~FakeInterfaceClient() override {
        if (open_) close();
    }

    IOReturn getInterfaceClass(std::uint8_t& interfaceClass) override {
        if (gone()) return kIOReturnNoDevice;
        if (device_->interfaceClassResult != kIOReturnSuccess) {
            return device_->interfaceClassResult;
        }
        interfaceClass = spec().interfaceClass;
        return kIOReturnSuccess;
    }
    IOReturn getInterfaceNumber(std::uint8_t& number) override {
        if (gone()) return kIOReturnNoDevice;
        number = static_cast<std::uint8_t>(index_);
        return kIOReturnSuccess;
    }
    IOReturn open() override {
        if (gone()) return kIOReturnNoDevice;
        std::lock_guard lock(device_->mutex_);
        // The device's flag shuts out other clients and also a second open by this one. open_
        // records that this client is the holder, and close() checks it.
        if (device_->interfaceOpen_[index_]) return kIOReturnExclusiveAccess;
        device_->interfaceOpen_[index_] = true;
        open_ = true;
        return kIOReturnSuccess;
    }
    // Does not ask whether the device is gone, so an interface can still be given back after a
    // detach.
    IOReturn close() override {
        std::lock_guard lock(device_->mutex_);
        if (!open_) return kIOReturnNotOpen;
        device_->interfaceOpen_[index_] = false;
        open_ = false;
        return kIOReturnSuccess;
    }
    IOReturn getNumEndpoints(std::uint8_t& count) override {
        if (gone()) return kIOReturnNoDevice;
        count = static_cast<std::uint8_t>(spec().pipes.size());
        return kIOReturnSuccess;
    }
    IOReturn getPipeProperties(std::uint8_t pipeRef, PipeProperties& properties) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr) return kIOReturnBadArgument;
        properties = *pipe;
        return kIOReturnSuccess;
    }
    IOReturn writePipe(std::uint8_t pipeRef, std::span<const std::uint8_t> data, std::uint32_t,
                       std::uint32_t completionTimeoutMs) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr || pipe->direction != kUSBOut) return kIOReturnBadArgument;
        if (!open_) return kIOReturnNotOpen;
        {
            std::lock_guard lock(device_->mutex_);
            if (device_->detached_) return kIOReturnNoDevice;
            if (device_->halted_.count(endpointAddress(*pipe)) != 0) return kIOUSBPipeStalled;
            // Recorded before the outcome is known: a write that then fails through writeResult
            // still shows in writes(), while one refused as detached or halted does not.
            device_->writes_.emplace_back(data.begin(), data.end());
            device_->writeTimeouts_.push_back(completionTimeoutMs);
        }
        if (device_->writeResult != kIOReturnSuccess) {
            // noteStall() locks mutex_ itself, which is why the block above has ended. A stall
            // halts the endpoint, and later writes fail until a clear-halt request.
            device_->noteStall(device_->writeResult, endpointAddress(*pipe));
            return device_->writeResult;
        }
        // Runs without the lock, so the hook may queue the device's reply with queueBulkIn().
        if (device_->onBulkOut) device_->onBulkOut(data);
        return kIOReturnSuccess;
    }
    IOReturn readPipe(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t& size,
                      std::uint32_t, std::uint32_t completionTimeoutMs) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr || pipe->direction != kUSBIn || pipe->transferType != kUSBBulk) {
            return kIOReturnBadArgument;
        }
        if (!open_) return kIOReturnNotOpen;
        // size is both request and result; it is zeroed here so that the error returns below
        // report no bytes.
        const std::uint32_t requested = size;
        size = 0;
        {
            std::lock_guard lock(device_->mutex_);
            if (device_->detached_) return kIOReturnNoDevice;
            if (device_->halted_.count(endpointAddress(*pipe)) != 0) return kIOUSBPipeStalled;
            device_->readRequests_.push_back(requested);
            device_->readTimeouts_.push_back(completionTimeoutMs);
        }
        std::vector<std::uint8_t> out;
        IOReturn result = kIOReturnSuccess;
        if (device_->onBulkIn) {
            // The hook replaces the byte queue and the wait. Its bytes are delivered even with an
            // error result, so a test can end a read with both data and a stall.
            result = device_->onBulkIn(requested, out);
            device_->noteStall(result, endpointAddress(*pipe));
        } else {
            // Like a device, a read waits for data (real time) up to its time-out.
            std::unique_lock lock(device_->mutex_);
            // The abort count is noted under the lock and compared after the wait: if it was 3 and
            // abortReads() makes it 4, this read ends. An abort from before the read does not
            // affect it, and there is no flag to reset.
            const std::uint64_t aborts = device_->bulkInAborts_;
            const bool ready = device_->changed_.wait_for(
                lock, std::chrono::milliseconds(completionTimeoutMs), [&] {
                    return !device_->bulkIn_.empty() || device_->detached_ ||
                           device_->bulkInAborts_ != aborts;
                });
            // The order settles what happens when several conditions hold: a detach wins over an
            // abort, and an abort over queued data, which stays queued.
            if (device_->detached_) return kIOReturnNoDevice;
            if (device_->bulkInAborts_ != aborts) return kIOReturnAborted;
            if (!ready) return kIOUSBTransactionTimeout;
            // A request for 512 with 700 bytes queued takes 512 and leaves 188 for the next read;
            // with 100 queued it is a short read of 100.
            const std::size_t n = std::min<std::size_t>(requested, device_->bulkIn_.size());
            out.assign(device_->bulkIn_.begin(), device_->bulkIn_.begin() + n);
            device_->bulkIn_.erase(device_->bulkIn_.begin(), device_->bulkIn_.begin() + n);
        }
        // The surplus would not fit the caller's buffer, so nothing is copied and size stays 0.
        if (out.size() > requested) return kIOReturnOverrun;
        if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
        size = static_cast<std::uint32_t>(out.size());
        return result;
    }
    // One asynchronous read can be pending per device. The caller's buffer must live until the
    // completion runs, since a later sendInterrupt() writes into it.
    IOReturn readPipeAsync(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t size,
                           ReadCompletion completion) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr || pipe->direction != kUSBIn) return kIOReturnBadArgument;
        if (!open_) return kIOReturnNotOpen;
        std::unique_lock lock(device_->mutex_);
        if (device_->detached_) return kIOReturnNoDevice;
        if (device_->pendingInterrupt_) return kIOReturnExclusiveAccess;
        // A message that came early is copied now, but its completion still goes through
        // completeLater(), so the callback does not run inside this call.
        if (!device_->interruptQueue_.empty()) {
            std::vector<std::uint8_t> message = std::move(device_->interruptQueue_.front());
            device_->interruptQueue_.pop_front();
            lock.unlock();
            // A longer message is cut to the buffer and its rest is lost: 12 bytes into a buffer
            // of 8 give a count of 8.
            const std::uint32_t n =
                std::min<std::uint32_t>(size, static_cast<std::uint32_t>(message.size()));
            std::memcpy(buffer, message.data(), n);
            device_->completeLater(std::move(completion), kIOReturnSuccess, n);
            return kIOReturnSuccess;
        }
        device_->pendingInterrupt_ = FakeDevice::PendingRead{buffer, size, std::move(completion)};
        device_->changed_.notify_all();
        return kIOReturnSuccess;
    }
    IOReturn abortPipe(std::uint8_t pipeRef) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr) return kIOReturnBadArgument;
        device_->abortReads(*pipe, "abort");
        return kIOReturnSuccess;
    }
    IOReturn resetPipe(std::uint8_t pipeRef) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr) return kIOReturnBadArgument;
        if (gone()) return kIOReturnNoDevice;
        // Ends reads as an abort does, under another word in the log; the endpoint's halt is left
        // as it is.
        device_->abortReads(*pipe, "reset");
        return kIOReturnSuccess;
    }
    IOReturn getPipeStatus(std::uint8_t pipeRef) override {
        const PipeProperties* pipe = find(pipeRef);
        if (pipe == nullptr) return kIOReturnBadArgument;
        if (gone()) return kIOReturnNoDevice;
        return device_->isHalted(endpointAddress(*pipe)) ? kIOUSBPipeStalled : kIOReturnSuccess;
    }

private:
    const FakeInterfaceSpec& spec() const { return device_->interfaces_[index_]; }
    // References count from 1, so 0 and values above the number of pipes give null. The pointer
    // leads into the device's own list, which device_ keeps alive.
    const PipeProperties* find(std::uint8_t pipeRef) const {
        if (pipeRef == 0 || pipeRef > spec().pipes.size()) return nullptr;
        return &spec().pipes[pipeRef - 1];
    }
    // Locks mutex_ itself, so it is called before the caller takes that lock and not under it.
    bool gone() const {
        std::lock_guard lock(device_->mutex_);
        return device_->detached_;
    }

    std::shared_ptr<FakeDevice> device_;
    std::size_t index_;
    bool open_ = false;
};

// ---------------------------------------------------------------------------------------------

class FakeDeviceClient : public Device {
public:
    explicit FakeDeviceClient(std::shared_ptr<FakeDevice> device) : device_(std::move(device)) {}
    ~FakeDeviceClient() override {
        for (std::uint64_t token : interests_) removeInterestNotification(token);
        device_->ownership_.close(this);
    }

    DeviceProperties properties() override { return device_->properties_; }
    IOReturn getLocationID(std::uint32_t& locationID) override {
        if (!device_->properties_.locationID) return kIOReturnNotFound;
        locationID = *device_->properties_.locationID;
        return kIOReturnSuccess;
    }
    IOReturn open() override { return openAs(false); }
    IOReturn openSeize() override { return openAs(true); }
    IOReturn close() override {
        if (!open_) return kIOReturnNotOpen;
        device_->ownership_.close(this);
        open_ = false;
        return kIOReturnSuccess;
    }
    IOReturn getConfigurationDescriptor(std::uint8_t index,
                                        ConfigurationDescriptor& descriptor) override {
        if (gone()) return kIOReturnNoDevice;
        // The argument is an index, not a configuration value: index 0 is the one configuration,
        // whatever its value.
        if (index != 0) return kIOReturnBadArgument;
        descriptor.bConfigurationValue = device_->configurationValue_;
        descriptor.bNumInterfaces = static_cast<std::uint8_t>(device_->interfaces_.size());
        return kIOReturnSuccess;
    }
    IOReturn getConfiguration(std::uint8_t& value) override {
        std::lock_guard lock(device_->mutex_);
        if (device_->detached_) return kIOReturnNoDevice;
        value = device_->currentConfiguration_;
        return kIOReturnSuccess;
    }
    IOReturn setConfiguration(std::uint8_t value) override {
        if (!open_) return kIOReturnNotOpen;
        std::lock_guard lock(device_->mutex_);
        if (device_->detached_) return kIOReturnNoDevice;
        // Accepts just the value the descriptor reports; with another one the current
        // configuration stays.
        if (value != device_->configurationValue_) return kIOReturnBadArgument;
        device_->currentConfiguration_ = value;
        return kIOReturnSuccess;
    }
    IOReturn interfaces(std::vector<std::unique_ptr<Interface>>& out) override {
        // Cleared first, so a failure leaves the caller an empty list. An entry's position equals
        // its index in the device, and findInterfaces() counts on that.
        out.clear();
        if (!open_) return kIOReturnNotOpen;
        if (gone()) return kIOReturnNoDevice;
        for (std::size_t i = 0; i < device_->interfaces_.size(); ++i) {
            out.push_back(std::make_unique<FakeInterfaceClient>(device_, i));
        }
        return kIOReturnSuccess;
    }
    IOReturn findInterfaces(const InterfaceRequest& request,
                            std::vector<std::unique_ptr<Interface>>& out) override {
        const IOReturn all = interfaces(out);
        if (all != kIOReturnSuccess) return all;
        std::vector<std::unique_ptr<Interface>> found;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const FakeInterfaceSpec& spec = device_->interfaces_[i];
            if (interfaceMatches(request, spec.interfaceClass, spec.interfaceSubClass,
                                 spec.interfaceProtocol, 0)) {
                found.push_back(std::move(out[i]));
            }
        }
        out = std::move(found);
        return kIOReturnSuccess;
    }
    IOReturn deviceRequest(DeviceRequest& request) override {
        request.wLenDone = 0;
        if (!open_) return kIOReturnNotOpen;
        std::lock_guard lock(device_->mutex_);
        if (device_->detached_) return kIOReturnNoDevice;
        // In endpoint requests the low byte of wIndex is the endpoint address: 0x0082 gives 0x82.
        const auto endpoint = static_cast<std::uint8_t>(request.wIndex);
        if (request.bmRequestType == kUSBRequestTypeEndpointOut &&
            request.bRequest == kUSBRequestClearFeature &&
            request.wValue == kUSBFeatureEndpointHalt) {
            // Lifts the halt that noteStall() set, so transfers on the endpoint go through again.
            device_->halted_.erase(endpoint);
            device_->pipeLog_.push_back("clear-halt " + hex2(endpoint));
            return kIOReturnSuccess;
        }
        if (request.bmRequestType == kUSBRequestTypeEndpointIn &&
            request.bRequest == kUSBRequestGetStatus && request.wLength >= 2 &&
            request.pData != nullptr) {
            auto* status = static_cast<std::uint8_t*>(request.pData);
            // Bit 0 of the two-byte status reports the halt. A request with room for fewer than
            // two bytes does not get here and ends in the stall below.
            status[0] = device_->halted_.count(endpoint) != 0 ? 1 : 0;
            status[1] = 0;
            request.wLenDone = 2;
            device_->pipeLog_.push_back("get-status " + hex2(endpoint));
            return kIOReturnSuccess;
        }
        char text[40];
        std::snprintf(text, sizeof text, "request %02x %02x %04x %04x", request.bmRequestType,
                      request.bRequest, request.wValue, request.wIndex);
        // Logs the four fields in hex, so a test can see what was asked. The stall answers this
        // request alone and halts no endpoint.
        device_->pipeLog_.push_back(text);
        return kIOUSBPipeStalled;  // a request the device does not know
    }
    std::uint64_t addInterestNotification(InterestCallback callback) override {
        // A device that is gone takes no listener; 0 stands in place of a token.
        if (gone()) return 0;
        const std::uint64_t token = device_->ownership_.addInterest(this, std::move(callback));
        interests_.push_back(token);
        // Counted after the callback is registered, so a test woken by waitForInterestListeners()
        // can send a message to it.
        device_->noteInterest(+1);
        return token;
    }
    void removeInterestNotification(std::uint64_t token) override {
        // A token that this client did not add, or has already removed, is ignored; otherwise the
        // device's listener count would drop too far.
        auto it = std::find(interests_.begin(), interests_.end(), token);
        if (it == interests_.end()) return;
        interests_.erase(it);
        device_->ownership_.removeInterest(token);
        device_->noteInterest(-1);
    }

private:
    IOReturn openAs(bool seize) {
        {
            std::lock_guard lock(device_->mutex_);
            if (device_->detached_) return kIOReturnNoDevice;
            // Counted before the hook and the ownership check, so refused attempts count too;
            // attempts on a detached device do not.
            ++device_->openAttempts_;
        }
        if (device_->openHook) {
            // A failure from the hook ends the attempt before ownership is asked.
            const IOReturn hooked = device_->openHook(seize);
            if (hooked != kIOReturnSuccess) return hooked;
        }
        const IOReturn result = device_->ownership_.open(this, seize);
        if (result == kIOReturnSuccess) open_ = true;
        return result;
    }
    bool gone() const {
        std::lock_guard lock(device_->mutex_);
        return device_->detached_;
    }

    std::shared_ptr<FakeDevice> device_;
    bool open_ = false;
    std::vector<std::uint64_t> interests_;
};

// Each call makes a separate client that is not yet open; clients of one device compete through
// its ownership_.
std::unique_ptr<Device> makeClient(const std::shared_ptr<FakeDevice>& device) {
    return std::make_unique<FakeDeviceClient>(device);
}

// ---------------------------------------------------------------------------------------------

FakeDevice::FakeDevice(DeviceProperties properties, std::vector<FakeInterfaceSpec> interfaces,
                       std::uint8_t configurationValue)
    : properties_(std::move(properties)),
      interfaces_(std::move(interfaces)),
      configurationValue_(configurationValue),
      interfaceOpen_(interfaces_.size(), false),
      completions_(std::make_shared<CompletionQueue>()) {}

// Delivers every completion of one device on one thread, in order, as a backend would. The
// thread shares the queue, so a completion may drop the last reference to the device.
struct FakeDevice::CompletionQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    // Ends the thread once the jobs already queued have run.
    bool stop = false;
};

FakeDevice::~FakeDevice() {
    {
        std::lock_guard lock(completions_->mutex);
        completions_->stop = true;
        completions_->ready.notify_all();
    }
    if (!completionThread_.joinable()) return;
    // A completion that drops the last reference runs this destructor on the completion thread,
    // which cannot join itself. It is detached instead and goes on with the queue it shares,
    // without touching the device.
    if (completionThread_.get_id() == std::this_thread::get_id()) {
        completionThread_.detach();
    } else {
        completionThread_.join();
    }
}

void FakeDevice::completeLater(ReadCompletion completion, IOReturn result, std::uint32_t count) {
    std::lock_guard lock(completions_->mutex);
    completions_->jobs.push_back(
        [completion = std::move(completion), result, count] { completion(result, count); });
    completions_->ready.notify_all();
    // The thread starts with the first completion and serves the later ones. The test is made
    // under the queue's lock, so two callers cannot both start it.
    if (completionThread_.joinable()) return;
    completionThread_ = std::thread([queue = completions_] {
        std::unique_lock lock(queue->mutex);
        for (;;) {
            queue->ready.wait(lock, [&] { return queue->stop || !queue->jobs.empty(); });
            // Awake without a job means that stop is set. Testing the jobs and not the flag lets
            // queued completions run before the thread ends.
            if (queue->jobs.empty()) return;
            std::function<void()> next = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            // Unlocked during the callback, which may start the next read and so come back to
            // completeLater().
            lock.unlock();
            next();
            lock.lock();
        }
    });
}

void FakeDevice::abortReads(const PipeProperties& pipe, const char* what) {
    std::unique_lock lock(mutex_);
    // Logged whether or not a read is waiting, for example "abort 0x82".
    pipeLog_.push_back(std::string(what) + " " + hex2(endpointAddress(pipe)));
    if (pipe.direction == kUSBIn && pipe.transferType == kUSBBulk) {
        // A waiting readPipe() compares this count with the one it noted at its start; the notify
        // makes it look again.
        ++bulkInAborts_;
        changed_.notify_all();
    }
    if (pipe.transferType == kUSBInterrupt && pendingInterrupt_) {
        // Taken out and cleared under the lock, so a sendInterrupt() or detach() on another thread
        // cannot complete the same read again.
        ReadCompletion completion = std::move(pendingInterrupt_->completion);
        pendingInterrupt_.reset();
        lock.unlock();
        completeLater(std::move(completion), kIOReturnAborted, 0);
    }
}

void FakeDevice::noteStall(IOReturn result, std::uint8_t endpointAddress) {
    if (result != kIOUSBPipeStalled) return;
    std::lock_guard lock(mutex_);
    halted_.insert(endpointAddress);
}

std::vector<std::string> FakeDevice::pipeLog() const {
    std::lock_guard lock(mutex_);
    return pipeLog_;
}

bool FakeDevice::isHalted(std::uint8_t endpointAddress) const {
    std::lock_guard lock(mutex_);
    return halted_.count(endpointAddress) != 0;
}

void FakeDevice::noteInterest(int delta) {
    std::lock_guard lock(mutex_);
    // Computed as signed because delta may be -1, while the count itself is unsigned.
    interestListeners_ = static_cast<std::size_t>(static_cast<long>(interestListeners_) + delta);
    changed_.notify_all();
}

void FakeDevice::queueBulkIn(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // The bytes form one stream: boundaries between calls are not kept, and one read may take
    // bytes from several.
    bulkIn_.insert(bulkIn_.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
}

void FakeDevice::sendInterrupt(std::span<const std::uint8_t> message) {
    std::unique_lock lock(mutex_);
    // Messages for a detached device are dropped. With no read pending they are queued, and
    // readPipeAsync() takes one per read.
    if (detached_) return;
    if (!pendingInterrupt_) {
        interruptQueue_.emplace_back(message.begin(), message.end());
        return;
    }
    // Moved out before unlocking, so this call alone owns the read and can fill its buffer without
    // the lock.
    PendingRead read = std::move(*pendingInterrupt_);
    pendingInterrupt_.reset();
    lock.unlock();
    const std::uint32_t n =
        std::min<std::uint32_t>(read.size, static_cast<std::uint32_t>(message.size()));
    std::memcpy(read.buffer, message.data(), n);
    completeLater(std::move(read.completion), kIOReturnSuccess, n);
}

void FakeDevice::sendMessage(std::uint32_t messageType) { ownership_.broadcast(messageType); }

void FakeDevice::detach() {
    std::optional<PendingRead> pending;
    {
        std::lock_guard lock(mutex_);
        // A second detach does nothing, so listeners hear of the termination once.
        if (detached_) return;
        detached_ = true;
        // Taken under the lock, so an interrupt sent from now on cannot complete it; it ends below
        // with kIOReturnNoDevice and no bytes.
        pending.swap(pendingInterrupt_);
        changed_.notify_all();
    }
    // Sent without mutex_, since a listener may call methods that lock it. detached_ is already
    // set, so gone() is true for them.
    ownership_.broadcast(kIOMessageServiceIsTerminated);
    if (pending) completeLater(std::move(pending->completion), kIOReturnNoDevice, 0);
}

std::vector<std::vector<std::uint8_t>> FakeDevice::writes() const {
    // Returned as a copy, so a test can examine it while transfers go on.
    std::lock_guard lock(mutex_);
    return writes_;
}
std::vector<std::uint32_t> FakeDevice::readRequests() const {
    std::lock_guard lock(mutex_);
    return readRequests_;
}
std::vector<std::uint32_t> FakeDevice::writeTimeouts() const {
    std::lock_guard lock(mutex_);
    return writeTimeouts_;
}
std::vector<std::uint32_t> FakeDevice::readTimeouts() const {
    std::lock_guard lock(mutex_);
    return readTimeouts_;
}
bool FakeDevice::interfaceIsOpen(std::size_t index) const {
    std::lock_guard lock(mutex_);
    // An index beyond the last interface reads as not open.
    return index < interfaceOpen_.size() && interfaceOpen_[index];
}
bool FakeDevice::interruptReadPending() const {
    std::lock_guard lock(mutex_);
    return pendingInterrupt_.has_value();
}
int FakeDevice::openAttempts() const {
    std::lock_guard lock(mutex_);
    return openAttempts_;
}
std::uint8_t FakeDevice::currentConfiguration() const {
    std::lock_guard lock(mutex_);
    return currentConfiguration_;
}
bool FakeDevice::waitForInterruptRead(int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // True at once if a read is already waiting, false if the time runs out first. readPipeAsync()
    // notifies when it stores a read.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pendingInterrupt_.has_value(); });
}
bool FakeDevice::waitForInterestListeners(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // More listeners than asked for satisfy it too; noteInterest() wakes the wait.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return interestListeners_ >= count; });
}

// ---------------------------------------------------------------------------------------------

FakeHost::~FakeHost() = default;

void FakeHost::plug(std::shared_ptr<FakeDevice> device) {
    std::vector<HotplugCallback> watches;
    {
        std::lock_guard lock(mutex_);
        // Listed before the watches are called, so a callback that asks for devices() finds the
        // new one.
        devices_.push_back(device);
        // Copied here and called without the lock, so a callback may use the host, for example to
        // add a watch. A watch removed in the meantime can still get this call.
        for (auto& [token, callback] : watches_) watches.push_back(callback);
    }
    for (auto& callback : watches) callback(makeClient(device), true);
}

void FakeHost::unplug(const std::shared_ptr<FakeDevice>& device) {
    std::vector<HotplugCallback> watches;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        // A device that is not plugged in is ignored, with neither a detach nor a callback.
        if (it == devices_.end()) return;
        devices_.erase(it);
        for (auto& [token, callback] : watches_) watches.push_back(callback);
    }
    // Detached before the watches are told, so the client they receive already belongs to a device
    // that is gone.
    device->detach();
    for (auto& callback : watches) callback(makeClient(device), false);
}

std::vector<std::unique_ptr<Device>> FakeHost::devices() {
    std::lock_guard lock(mutex_);
    std::vector<std::unique_ptr<Device>> out;
    for (auto& device : devices_) out.push_back(makeClient(device));
    return out;
}

std::uint64_t FakeHost::addHotplugWatch(HotplugCallback callback) {
    std::vector<std::shared_ptr<FakeDevice>> present;
    std::uint64_t token;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        // The watch is registered and the list copied under one lock, as plug() does with its two
        // steps. A device plugged at the same moment is therefore reported once, either from this
        // list or by plug().
        watches_.emplace_back(token, callback);
        present = devices_;
    }
    // Runs before the token is returned, so the callback cannot use it yet.
    for (auto& device : present) callback(makeClient(device), true);
    return token;
}

void FakeHost::removeHotplugWatch(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    std::erase_if(watches_, [&](const auto& w) { return w.first == token; });
}

std::size_t FakeHost::hotplugWatchCount() const {
    std::lock_guard lock(mutex_);
    return watches_.size();
}

}  // namespace platform::usb::testing
