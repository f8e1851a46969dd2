// The USB host on libusb-1.0: one context per process, an event thread for hotplug and
// asynchronous transfers, device names from sysfs.
//
// Opening a device claims every interface that no kernel driver serves, so a device held by a
// client of another process answers kIOReturnExclusiveAccess as it would on the original
// platform (only the message to the holder is missing across processes). Opening an interface
// that a kernel driver (usblp) serves detaches the driver; closing it gives the driver back.
//
// Every transfer runs as an asynchronous libusb transfer served by the event thread, so that
// abortPipe and resetPipe on another thread end it (libusb_cancel_transfer). Where libusb has no
// hotplug the device list is polled.
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/bundle/PublishedByProgram.h"
#include "platform/usb/ExclusiveOwnership.h"
#include "platform/usb/Usb.h"

namespace platform::usb {

// Packs the bus number into the top byte and up to six port numbers into the nibbles below it, in
// path order: bus 1 with ports 2 and 3 gives 0x01000000 + 0x00200000 + 0x00030000 = 0x01230000. An
// empty path gives the bus byte alone. What does not fit (a bus over 255, a port over 15, a
// seventh port) gives 0 and not a truncated ID that could equal another device's.
std::uint32_t locationIDFromPortPath(unsigned bus, std::span<const std::uint8_t> ports) {
    if (bus > 0xFF || ports.size() > 6) return 0;
    std::uint32_t id = static_cast<std::uint32_t>(bus) << 24;
    int shift = 20;
    for (std::uint8_t port : ports) {
        if (port > 0xF) return 0;
        id |= static_cast<std::uint32_t>(port) << shift;
        shift -= 4;
    }
    return id;
}

namespace {

// For calls that fail at once; the end of a submitted transfer goes through fromTransferStatus.
// Busy means the interface is claimed elsewhere, so it is answered as exclusive access. Codes
// without a case, such as LIBUSB_ERROR_IO, become kIOReturnError.
IOReturn fromLibusb(int error) {
    switch (error) {
        case LIBUSB_SUCCESS:
            return kIOReturnSuccess;
        case LIBUSB_ERROR_TIMEOUT:
            return kIOUSBTransactionTimeout;
        case LIBUSB_ERROR_PIPE:
            return kIOUSBPipeStalled;
        case LIBUSB_ERROR_NO_DEVICE:
            return kIOReturnNoDevice;
        case LIBUSB_ERROR_BUSY:
            return kIOReturnExclusiveAccess;
        case LIBUSB_ERROR_ACCESS:
            return kIOReturnNotPermitted;
        case LIBUSB_ERROR_NOT_FOUND:
            return kIOReturnNotFound;
        case LIBUSB_ERROR_NO_MEM:
            return kIOReturnNoMemory;
        case LIBUSB_ERROR_OVERFLOW:
            return kIOReturnOverrun;
        case LIBUSB_ERROR_INVALID_PARAM:
            return kIOReturnBadArgument;
        default:
            return kIOReturnError;
    }
}

// Cancelled becomes kIOReturnAborted: this is how a reader learns that an abort or a close ended
// its transfer, and not the device.
IOReturn fromTransferStatus(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return kIOReturnSuccess;
        case LIBUSB_TRANSFER_CANCELLED:
            return kIOReturnAborted;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return kIOReturnNoDevice;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return kIOUSBTransactionTimeout;
        case LIBUSB_TRANSFER_STALL:
            return kIOUSBPipeStalled;
        case LIBUSB_TRANSFER_OVERFLOW:
            return kIOReturnOverrun;
        default:
            return kIOReturnError;
    }
}

// Builds the name Linux sysfs uses for the device: bus 1 with ports 2 and 3 is "1-2.3", and a root
// hub, which has no port path, is "usb1". Context also keys its physical state by it, so the key
// stands for a port and not for the particular device plugged in there.
std::string portKey(libusb_device* device) {
    std::uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string key = std::to_string(libusb_get_bus_number(device));
    if (n <= 0) return "usb" + key;
    key += "-";
    for (int i = 0; i < n; ++i) {
        if (i > 0) key += ".";
        key += std::to_string(ports[i]);
    }
    return key;
}

std::optional<std::string> sysfsText(const std::string& key, const char* attribute) {
    std::ifstream in("/sys/bus/usb/devices/" + key + "/" + attribute);
    std::string line;
    // A missing attribute and an empty file both give nullopt; a line of blanks gives an empty
    // string after the trimming.
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

DeviceProperties readProperties(libusb_device* device) {
    DeviceProperties p;
    libusb_device_descriptor descriptor{};
    // On failure idVendor stays as constructed, and Context::physical takes a missing vendor ID as
    // a sign that the properties still have to be read.
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        p.idVendor = descriptor.idVendor;
        p.idProduct = descriptor.idProduct;
        p.bcdDevice = descriptor.bcdDevice;
    }
    std::uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, sizeof ports);
    // Zero ports is a root hub and still gets an ID: bus 2 gives 0x02000000. A negative count is
    // an error and leaves locationID alone.
    if (n >= 0) {
        p.locationID = locationIDFromPortPath(libusb_get_bus_number(device),
                                              std::span<const std::uint8_t>(ports, std::size_t(n)));
    }
    // Bus and address: unique while attached (the address is new at every attachment).
    p.sessionID =
        (std::uint64_t{libusb_get_bus_number(device)} << 8) | libusb_get_device_address(device);
    const std::string key = portKey(device);
    p.registryName = sysfsText(key, "product");
    p.vendorName = sysfsText(key, "manufacturer");
    return p;
}

// Process-wide state of one attached device, shared by all its clients.
struct PhysicalDevice {
    ExclusiveOwnership ownership;
    // Guards cached alone; ownership does its own locking.
    mutable std::mutex mutex;
    DeviceProperties cached;

    DeviceProperties properties() const {
        std::lock_guard lock(mutex);
        return cached;
    }
    void refresh(libusb_device* device) {
        // Reading the descriptor and the sysfs files happens before the lock, so properties() on
        // another thread waits for the move at most.
        DeviceProperties fresh = readProperties(device);
        std::lock_guard lock(mutex);
        cached = std::move(fresh);
    }
};

// Holds the libusb context, the threads that serve it, the physical state by port and the hotplug
// watches. mutex_ guards the starting of the threads, the polled list and the state map;
// watchMutex guards the watches. addHotplugWatch takes mutex_ while it holds watchMutex, so code
// that holds mutex_ must not take watchMutex.
class Context {
public:
    static Context& get() {
        static Context context;
        return context;
    }

    // Null when libusb could not be initialised: the host then lists no devices and refuses
    // hotplug watches.
    libusb_context* ctx() const { return ctx_; }

    void ensureEventThread() {
        std::lock_guard lock(mutex_);
        // A joinable thread is already running, so repeated calls do nothing. The thread starts
        // with the first transfer or watch; listing devices does not need it.
        if (ctx_ == nullptr || thread_.joinable()) return;
        thread_ = std::thread([this] {
            while (!stop_) {
                // 200000 microseconds: the loop looks at stop_ about five times a second even when
                // no events come.
                timeval tv{0, 200000};
                libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
            }
        });
    }

    // The state of the device at this port. fresh: a new attachment (its old state, if any,
    // belonged to a device that has gone). Properties are read again unless the device is gone.
    enum class Lookup { Present, Arrived, Left };
    std::shared_ptr<PhysicalDevice> physical(libusb_device* device, Lookup lookup) {
        const std::string key = portKey(device);
        std::shared_ptr<PhysicalDevice> state;
        {
            std::lock_guard lock(mutex_);
            auto& slot = physical_[key];
            // A new attachment gets new state in the slot. Clients of the device that was there
            // before keep the old one through their own shared pointers, so their ownership and
            // listeners do not pass to the new device.
            if (!slot || lookup == Lookup::Arrived) slot = std::make_shared<PhysicalDevice>();
            // The properties are read after mutex_ is released, so that slow sysfs access holds up
            // no other lookup.
            state = slot;
        }
        // A removed device keeps the names it had; sysfs no longer has them.
        if (lookup != Lookup::Left || !state->properties().idVendor) state->refresh(device);
        return state;
    }

    // Hotplug watches by token (the token is the libusb callback's user data).
    struct Watch {
        HotplugCallback callback;
        libusb_hotplug_callback_handle handle = 0;
        // Becomes true after libusb's registration call has returned. Until then onHotplug takes
        // arrivals for devices that were present before. A polled watch keeps it false, so its
        // removal has nothing to deregister.
        bool registered = false;
    };
    std::mutex watchMutex;
    // Starts at 1 because addHotplugWatch answers 0 for failure.
    std::uint64_t nextWatch = 1;
    std::map<std::uint64_t, std::shared_ptr<Watch>> watches;

    static bool hasHotplug() { return libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0; }

    // Interest listeners hear kIOMessageServiceIsTerminated when their device leaves, whatever
    // hotplug watches the callers have: the context keeps one watch of its own for removals.
    void ensureRemovalWatch() {
        if (ctx_ == nullptr) return;
        if (!hasHotplug()) {
            ensurePolling();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (removalWatch_) return;
            // Set under the lock, so that of two callers at once only one registers. The lock ends
            // before the registration because ensureEventThread takes the same mutex.
            removalWatch_ = true;
        }
        libusb_hotplug_register_callback(ctx_, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                         static_cast<libusb_hotplug_flag>(0),
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, &onRemoval, this, nullptr);
        ensureEventThread();
    }

    // Without hotplug the device list is compared with the last one every 500 ms; the
    // differences go to the watches and the removal messages. The first list is taken here.
    void ensurePolling() {
        std::lock_guard lock(mutex_);
        if (ctx_ == nullptr || pollThread_.joinable()) return;
        // Taken before the thread starts: devices present now count as known and are not reported
        // as arrivals by the first comparison.
        polled_ = snapshot();
        pollThread_ = std::thread([this] { pollLoop(); });
    }

private:
    Context() {
        if (libusb_init(&ctx_) != LIBUSB_SUCCESS) ctx_ = nullptr;
    }
    ~Context() {
        {
            // The poll thread tests stop_ and starts its wait under this mutex. Set without it,
            // stop_ could change between the two, and the notification would be lost until the 500
            // ms had passed.
            std::lock_guard lock(mutex_);
            stop_ = true;
            stopped_.notify_all();
        }
        if (pollThread_.joinable()) pollThread_.join();
        if (thread_.joinable()) {
            // Wakes the event thread from its wait, so that the join need not sit out the rest of
            // the 200 ms.
            libusb_interrupt_event_handler(ctx_);
            thread_.join();
        }
        // Both threads have ended, so polled_ needs no lock here. The device references have to go
        // before libusb_exit ends the context they belong to.
        for (auto& [key, device] : polled_) libusb_unref_device(device);
        if (ctx_ != nullptr) libusb_exit(ctx_);
    }

    static int LIBUSB_CALL onRemoval(libusb_context*, libusb_device* device, libusb_hotplug_event,
                                     void* user) {
        auto* context = static_cast<Context*>(user);
        // Left finds the state the device's clients share and keeps its cached names, so the
        // message reaches the listeners they registered.
        context->physical(device, Lookup::Left)->ownership.broadcast(kIOMessageServiceIsTerminated);
        // Zero keeps the callback registered; libusb drops a hotplug callback that returns
        // nonzero.
        return 0;
    }

    // Attached devices by port and address (a device plugged in again gets a new address).
    std::map<std::string, libusb_device*> snapshot() {
        std::map<std::string, libusb_device*> out;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx_, &list);
        for (ssize_t i = 0; i < n; ++i) {
            // "1-2.3@7" is the device with address 7 at that port. One unplugged and plugged in
            // again between two polls has a new address, so it shows up as one key gone and
            // another added.
            const std::string key =
                portKey(list[i]) + "@" + std::to_string(libusb_get_device_address(list[i]));
            // Freeing the list below drops the list's own references, so the map takes one for
            // itself. Whoever ends up with the map has to release them.
            out.emplace(key, libusb_ref_device(list[i]));
        }
        if (list != nullptr) libusb_free_device_list(list, 1);
        return out;
    }
    void pollLoop();  // below, beside the device clients it hands out

    libusb_context* ctx_ = nullptr;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
    std::thread pollThread_;
    std::map<std::string, libusb_device*> polled_;  // the poll thread's, after its start
    bool removalWatch_ = false;
    std::atomic<bool> stop_{false};
    std::map<std::string, std::shared_ptr<PhysicalDevice>> physical_;
};

// A change the poll found: the removal message, then every watch.
void reportPolledChange(libusb_device* device, bool arrived);

// An open handle, shared by a device client and its interface objects.
struct Handle {
    // Guards the handle, the claims and the set of transfers. idle is signalled whenever a
    // transfer leaves the set.
    std::mutex mutex;
    std::condition_variable idle;
    // Null while the device is closed. Interface objects can outlive a close, and the calls that
    // need the handle then answer kIOReturnNotOpen.
    libusb_device_handle* handle = nullptr;
    // Numbers of the interfaces claimed through this handle, whether by the opening of the device
    // or by an interface object.
    std::set<int> claimed;
    // A transfer leaves this set, under the mutex, before it is freed. Code that walks the set
    // under the mutex can therefore cancel its members without touching freed memory.
    std::set<libusb_transfer*> inFlight;
};

// Travels as the transfer's user data from readPipeAsync to asyncReadDone, which deletes it. Its
// share of the Handle keeps the mutex and the set in existence until the callback has used them,
// even when the device object has gone.
struct AsyncRead {
    std::shared_ptr<Handle> handle;
    ReadCompletion completion;
};

void LIBUSB_CALL asyncReadDone(libusb_transfer* transfer) {
    auto* read = static_cast<AsyncRead*>(transfer->user_data);
    const IOReturn result = fromTransferStatus(transfer->status);
    const auto count = static_cast<std::uint32_t>(std::max(0, transfer->actual_length));
    // Result, count and completion are taken out first, because the record and the transfer are
    // freed before the completion runs. It runs last and without the mutex, so that it can start
    // the next read or abort a pipe, both of which lock that mutex.
    ReadCompletion completion = std::move(read->completion);
    {
        std::lock_guard lock(read->handle->mutex);
        read->handle->inFlight.erase(transfer);
        read->handle->idle.notify_all();
    }
    delete read;
    libusb_free_transfer(transfer);
    completion(result, count);
}

// Lives on the stack of the thread that waits in LibusbInterface::transfer.
struct SyncTransfer {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

void LIBUSB_CALL syncTransferDone(libusb_transfer* transfer) {
    auto* sync = static_cast<SyncTransfer*>(transfer->user_data);
    // The notification is sent with the mutex held: the waiter cannot get past its wait, and let
    // this object go from its stack, before the notification is done.
    std::lock_guard lock(sync->mutex);
    sync->done = true;
    sync->finished.notify_all();
}

// Cancels every transfer and waits (bounded) for their completions before the handle closes.
void cancelAll(Handle& h, std::unique_lock<std::mutex>& lock) {
    // Cancelling is a request, and the transfers end later through their callbacks. The wait gives
    // the mutex up meanwhile, which the finishing side needs to take its transfer out of the set.
    // The caller holds the lock on entry and has it again on return, but other threads may have
    // run in between.
    for (libusb_transfer* t : h.inFlight) libusb_cancel_transfer(t);
    h.idle.wait_for(lock, std::chrono::seconds(2), [&] { return h.inFlight.empty(); });
}

// One alternate setting of an interface, copied from its descriptor, that works through the Handle
// shared with the device that made it. pipes_ and addresses_ run in parallel and pipe references
// count from 1, so reference 1 is entry 0 in both.
class LibusbInterface : public Interface {
public:
    LibusbInterface(std::shared_ptr<Handle> handle, const libusb_interface_descriptor& d)
        : handle_(std::move(handle)), number_(d.bInterfaceNumber), class_(d.bInterfaceClass) {
        for (int i = 0; i < d.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& e = d.endpoint[i];
            PipeProperties p;
            // Bit 7 of the address is the direction and the low four bits are the number: 0x82 is
            // an IN endpoint with number 2. The low two bits of bmAttributes are the transfer
            // type.
            p.direction = (e.bEndpointAddress & 0x80) ? kUSBIn : kUSBOut;
            p.number = e.bEndpointAddress & 0x0F;
            p.transferType = e.bmAttributes & 0x03;
            p.maxPacketSize = e.wMaxPacketSize;
            p.interval = e.bInterval;
            pipes_.push_back(p);
            // Transfers need the complete address with its direction bit, so it is kept beside the
            // split values.
            addresses_.push_back(e.bEndpointAddress);
        }
    }
    ~LibusbInterface() override {
        if (openedHere_) close();
    }

    IOReturn getInterfaceClass(std::uint8_t& interfaceClass) override {
        interfaceClass = class_;
        return kIOReturnSuccess;
    }
    IOReturn getInterfaceNumber(std::uint8_t& number) override {
        number = static_cast<std::uint8_t>(number_);
        return kIOReturnSuccess;
    }
    IOReturn open() override {
        std::lock_guard lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        // Claimed already, usually when the device was opened. openedHere_ stays false, so closing
        // this object leaves a claim it did not make.
        if (handle_->claimed.count(number_) != 0) return kIOReturnSuccess;
        // A kernel driver (usblp) gives the interface up until it is closed again.
        if (libusb_kernel_driver_active(handle_->handle, number_) == 1) {
            const int detached = libusb_detach_kernel_driver(handle_->handle, number_);
            // Not found means the driver went away between the question and the detaching. That is
            // no failure, but there is then no driver to give back, so driverDetached_ stays
            // false.
            if (detached != LIBUSB_SUCCESS && detached != LIBUSB_ERROR_NOT_FOUND) {
                return fromLibusb(detached);
            }
            driverDetached_ = detached == LIBUSB_SUCCESS;
        }
        const int r = libusb_claim_interface(handle_->handle, number_);
        if (r != LIBUSB_SUCCESS) {
            // Without this a failed claim would leave the interface with neither a user nor its
            // driver.
            reattachDriver();
            return fromLibusb(r);
        }
        handle_->claimed.insert(number_);
        openedHere_ = true;
        return kIOReturnSuccess;
    }
    IOReturn close() override {
        std::unique_lock lock(handle_->mutex);
        if (!openedHere_) return kIOReturnSuccess;
        // Cleared before cancelAll, which gives the mutex up while it waits: a second close from
        // another thread then finds nothing to do.
        openedHere_ = false;
        if (handle_->handle == nullptr) return kIOReturnSuccess;
        cancelAll(*handle_, lock);
        // The release comes before reattachDriver, since the kernel can bind its driver only to an
        // interface that nobody claims.
        libusb_release_interface(handle_->handle, number_);
        handle_->claimed.erase(number_);
        reattachDriver();
        return kIOReturnSuccess;
    }
    IOReturn getNumEndpoints(std::uint8_t& count) override {
        count = static_cast<std::uint8_t>(pipes_.size());
        return kIOReturnSuccess;
    }
    IOReturn getPipeProperties(std::uint8_t pipeRef, PipeProperties& properties) override {
        if (!hasPipe(pipeRef)) return kIOReturnBadArgument;
        properties = pipes_[pipeRef - 1];
        return kIOReturnSuccess;
    }
    IOReturn writePipe(std::uint8_t pipeRef, std::span<const std::uint8_t> data, std::uint32_t,
                       std::uint32_t completionTimeoutMs) override {
        if (!hasPipe(pipeRef, kUSBOut)) return kIOReturnBadArgument;
        libusb_device_handle* h = current();
        if (h == nullptr) return kIOReturnNotOpen;
        int done = 0;
        // libusb has one buffer type, not const, for both directions; an OUT transfer only reads
        // from it.
        auto* bytes = const_cast<unsigned char*>(data.data());
        const IOReturn r =
            transfer(h, pipeRef, bytes, static_cast<int>(data.size()), &done, completionTimeoutMs);
        if (r != kIOReturnSuccess) return r;
        // A transfer that completes short is a failure here: 60 of 64 bytes sent gives
        // kIOReturnError.
        return static_cast<std::size_t>(done) == data.size() ? kIOReturnSuccess : kIOReturnError;
    }
    IOReturn readPipe(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t& size,
                      std::uint32_t, std::uint32_t completionTimeoutMs) override {
        // size brings the room in the buffer and takes back the bytes received. It is zeroed for
        // the early returns and filled in on failure too: a read of 64 that times out after 10
        // bytes leaves 10 with kIOUSBTransactionTimeout.
        const std::uint32_t requested = size;
        size = 0;
        if (!hasPipe(pipeRef, kUSBIn)) return kIOReturnBadArgument;
        libusb_device_handle* h = current();
        if (h == nullptr) return kIOReturnNotOpen;
        int done = 0;
        const IOReturn r =
            transfer(h, pipeRef, buffer, static_cast<int>(requested), &done, completionTimeoutMs);
        size = static_cast<std::uint32_t>(std::max(0, done));
        return r;
    }
    IOReturn readPipeAsync(std::uint8_t pipeRef, std::uint8_t* buffer, std::uint32_t size,
                           ReadCompletion completion) override {
        if (!hasPipe(pipeRef, kUSBIn)) return kIOReturnBadArgument;
        Context::get().ensureEventThread();
        std::lock_guard lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        libusb_transfer* t = libusb_alloc_transfer(0);
        if (t == nullptr) return kIOReturnNoMemory;
        // The buffer belongs to the caller and has to last until the completion runs. Both
        // transfer kinds below get a timeout of 0, which is none for libusb, so a quiet device
        // leaves the read pending until it is cancelled.
        auto* read = new AsyncRead{handle_, std::move(completion)};
        const unsigned char endpoint = addresses_[pipeRef - 1];
        if (pipes_[pipeRef - 1].transferType == kUSBInterrupt) {
            libusb_fill_interrupt_transfer(t, handle_->handle, endpoint, buffer,
                                           static_cast<int>(size), asyncReadDone, read, 0);
        } else {
            libusb_fill_bulk_transfer(t, handle_->handle, endpoint, buffer, static_cast<int>(size),
                                      asyncReadDone, read, 0);
        }
        // The mutex is held from before the submission until the insert. A read that finishes at
        // once makes its callback wait for the mutex, so the callback's erase cannot come before
        // the insert.
        const int r = libusb_submit_transfer(t);
        if (r != LIBUSB_SUCCESS) {
            // A transfer that was not submitted gets no callback, so its record is freed here. The
            // caller learns of the failure from the return value, and the completion is not
            // called.
            delete read;
            libusb_free_transfer(t);
            return fromLibusb(r);
        }
        handle_->inFlight.insert(t);
        return kIOReturnSuccess;
    }
    IOReturn abortPipe(std::uint8_t pipeRef) override {
        if (!hasPipe(pipeRef)) return kIOReturnBadArgument;
        std::lock_guard lock(handle_->mutex);
        const unsigned char endpoint = addresses_[pipeRef - 1];
        for (libusb_transfer* t : handle_->inFlight) {
            // The complete address is compared, so aborting reads on 0x81 leaves writes on 0x01
            // running. The call does not wait: the transfers end afterwards, through their
            // callbacks.
            if (t->endpoint == endpoint) libusb_cancel_transfer(t);
        }
        return kIOReturnSuccess;
    }
    // The kernel keeps the host's side of an endpoint (its data toggle) and resets it with the
    // halt clearing of Device::deviceRequest; what is left here is ending its transfers.
    IOReturn resetPipe(std::uint8_t pipeRef) override { return abortPipe(pipeRef); }
    IOReturn getPipeStatus(std::uint8_t pipeRef) override {
        if (!hasPipe(pipeRef)) return kIOReturnBadArgument;
        libusb_device_handle* h = current();
        if (h == nullptr) return kIOReturnNotOpen;
        unsigned char status[2] = {0, 0};
        // Asks the device itself with the standard GET_STATUS request, allowing 5000 ms. The
        // answer is two bytes, and bit 0 of the first is the halt: 1, 0 means stalled. A shorter
        // answer says nothing and counts as an error.
        const int r = libusb_control_transfer(h, kUSBRequestTypeEndpointIn, kUSBRequestGetStatus, 0,
                                              addresses_[pipeRef - 1], status, 2, 5000);
        if (r < 0) return fromLibusb(r);
        if (r < 2) return kIOReturnError;
        return (status[0] & 1) != 0 ? kIOUSBPipeStalled : kIOReturnSuccess;
    }

private:
    // With the handle's mutex held.
    void reattachDriver() {
        if (!driverDetached_) return;
        // Cleared first, so one detaching is followed by one attaching at most.
        driverDetached_ = false;
        libusb_attach_kernel_driver(handle_->handle, number_);
    }
    // Pipe references count from 1.
    bool hasPipe(std::uint8_t pipeRef) const { return pipeRef != 0 && pipeRef <= pipes_.size(); }
    bool hasPipe(std::uint8_t pipeRef, std::uint8_t direction) const {
        return hasPipe(pipeRef) && pipes_[pipeRef - 1].direction == direction;
    }
    libusb_device_handle* current() {
        std::lock_guard lock(handle_->mutex);
        return handle_->handle;
    }
    // One transfer, waited for; listed in flight so that an abort from another thread ends it.
    IOReturn transfer(libusb_device_handle* h, std::uint8_t pipeRef, unsigned char* bytes,
                      int length, int* done, std::uint32_t timeoutMs) {
        *done = 0;
        // The wait below depends on the event thread to complete the transfer. A callback running
        // on that thread must not come here, because it would wait for itself.
        Context::get().ensureEventThread();
        libusb_transfer* t = libusb_alloc_transfer(0);
        if (t == nullptr) return kIOReturnNoMemory;
        SyncTransfer sync;
        const unsigned char endpoint = addresses_[pipeRef - 1];
        if (pipes_[pipeRef - 1].transferType == kUSBInterrupt) {
            libusb_fill_interrupt_transfer(t, h, endpoint, bytes, length, syncTransferDone, &sync,
                                           timeoutMs);
        } else {
            libusb_fill_bulk_transfer(t, h, endpoint, bytes, length, syncTransferDone, &sync,
                                      timeoutMs);
        }
        {
            std::lock_guard lock(handle_->mutex);
            // The device may have been closed, or closed and opened again, since the caller
            // fetched h. Checking and submitting under one lock keeps a transfer from going out on
            // a closed handle.
            if (handle_->handle != h) {
                libusb_free_transfer(t);
                return kIOReturnNotOpen;
            }
            const int r = libusb_submit_transfer(t);
            if (r != LIBUSB_SUCCESS) {
                libusb_free_transfer(t);
                return fromLibusb(r);
            }
            handle_->inFlight.insert(t);
        }
        {
            std::unique_lock lock(sync.mutex);
            // The done flag covers a completion that came before the wait began, and wakeups
            // without cause. The wait has no limit of its own: libusb enforces timeoutMs, where 0
            // means no limit.
            sync.finished.wait(lock, [&] { return sync.done; });
        }
        {
            std::lock_guard lock(handle_->mutex);
            // From here an abort no longer sees the transfer, so it can be read and freed without
            // the lock. The notification wakes a cancelAll that waits for the set to become empty.
            handle_->inFlight.erase(t);
            handle_->idle.notify_all();
        }
        *done = std::max(0, t->actual_length);
        const IOReturn result = fromTransferStatus(t->status);
        libusb_free_transfer(t);
        return result;
    }

    std::shared_ptr<Handle> handle_;
    int number_;
    std::uint8_t class_;
    std::vector<PipeProperties> pipes_;
    std::vector<unsigned char> addresses_;
    bool openedHere_ = false;
    bool driverDetached_ = false;
};

// One client's view of an attached device. physical_ is shared with the other clients of that
// device, and handle_ with the interface objects handed out here. The object's own address is the
// identity under which ownership and listeners are kept.
class LibusbDevice : public Device {
public:
    LibusbDevice(libusb_device* device, std::shared_ptr<PhysicalDevice> physical)
        : device_(libusb_ref_device(device)), physical_(std::move(physical)) {}
    ~LibusbDevice() override {
        // Listeners go first: removeInterest waits for a delivery in progress, so no callback
        // reaches a client that is being destroyed. close() on a device that is not open only
        // answers kIOReturnNotOpen, and the device reference is dropped when the handle is gone.
        for (std::uint64_t token : interests_) physical_->ownership.removeInterest(token);
        close();
        libusb_unref_device(device_);
    }

    DeviceProperties properties() override { return physical_->properties(); }
    IOReturn getLocationID(std::uint32_t& locationID) override {
        const DeviceProperties p = physical_->properties();
        // Unset when the port path could not be read.
        if (!p.locationID) return kIOReturnNotFound;
        locationID = *p.locationID;
        return kIOReturnSuccess;
    }
    IOReturn open() override { return openAs(false); }
    IOReturn openSeize() override { return openAs(true); }
    IOReturn close() override {
        std::unique_lock lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        // Transfers have to end before their interfaces are released and the handle is closed,
        // because they still use it.
        cancelAll(*handle_, lock);
        for (int number : handle_->claimed) libusb_release_interface(handle_->handle, number);
        handle_->claimed.clear();
        libusb_close(handle_->handle);
        handle_->handle = nullptr;
        lock.unlock();
        // Ownership is given up last. A client let in earlier would find the interfaces still
        // claimed by the old handle.
        physical_->ownership.close(this);
        return kIOReturnSuccess;
    }
    IOReturn getConfigurationDescriptor(std::uint8_t index,
                                        ConfigurationDescriptor& descriptor) override {
        libusb_config_descriptor* config = nullptr;
        const int r = libusb_get_config_descriptor(device_, index, &config);
        if (r != LIBUSB_SUCCESS) return fromLibusb(r);
        descriptor.bConfigurationValue = config->bConfigurationValue;
        descriptor.bNumInterfaces = config->bNumInterfaces;
        libusb_free_config_descriptor(config);
        return kIOReturnSuccess;
    }
    IOReturn getConfiguration(std::uint8_t& value) override {
        std::lock_guard lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        int config = 0;
        const int r = libusb_get_configuration(handle_->handle, &config);
        value = static_cast<std::uint8_t>(config);
        return fromLibusb(r);
    }
    IOReturn setConfiguration(std::uint8_t value) override {
        std::lock_guard lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        // The system refuses to change the configuration while interfaces are claimed, so the
        // claims are dropped first. claimFree then claims from whichever configuration is active
        // afterwards, which is the former one if the change failed.
        for (int number : handle_->claimed) libusb_release_interface(handle_->handle, number);
        handle_->claimed.clear();
        const int r = libusb_set_configuration(handle_->handle, value);
        claimFree();
        return fromLibusb(r);
    }
    IOReturn interfaces(std::vector<std::unique_ptr<Interface>>& out) override {
        return collectInterfaces(out, [](const libusb_interface& interface, int alternate) {
            // One object for an interface, from its first alternate setting: an interface with
            // three of them appears once. findInterfaces looks at all three and may return
            // several.
            return alternate == 0 && interface.num_altsetting > 0;
        });
    }
    IOReturn findInterfaces(const InterfaceRequest& request,
                            std::vector<std::unique_ptr<Interface>>& out) override {
        return collectInterfaces(out, [&](const libusb_interface& interface, int alternate) {
            const libusb_interface_descriptor& d = interface.altsetting[alternate];
            return interfaceMatches(request, d.bInterfaceClass, d.bInterfaceSubClass,
                                    d.bInterfaceProtocol, d.bAlternateSetting);
        });
    }
    IOReturn deviceRequest(DeviceRequest& request) override {
        // Zeroed before the checks, so an early return reports no bytes transferred.
        request.wLenDone = 0;
        std::lock_guard lock(handle_->mutex);
        if (handle_->handle == nullptr) return kIOReturnNotOpen;
        // Sent by the kernel, which then also resets its side of the endpoint.
        if (request.bmRequestType == kUSBRequestTypeEndpointOut &&
            request.bRequest == kUSBRequestClearFeature &&
            request.wValue == kUSBFeatureEndpointHalt) {
            // For this request wIndex holds the endpoint address, 0x81 for instance, which is what
            // libusb_clear_halt expects.
            return fromLibusb(
                libusb_clear_halt(handle_->handle, static_cast<unsigned char>(request.wIndex)));
        }
        // A request without a data stage may leave pData null.
        if (request.wLength != 0 && request.pData == nullptr) return kIOReturnBadArgument;
        const int r = libusb_control_transfer(handle_->handle, request.bmRequestType,
                                              request.bRequest, request.wValue, request.wIndex,
                                              static_cast<unsigned char*>(request.pData),
                                              request.wLength, request.completionTimeout);
        if (r < 0) return fromLibusb(r);
        // The device may send less than was asked for: 8 bytes for a wLength of 18 is a success
        // with wLenDone 8.
        request.wLenDone = static_cast<std::uint32_t>(r);
        return kIOReturnSuccess;
    }
    std::uint64_t addInterestNotification(InterestCallback callback) override {
        Context::get().ensureRemovalWatch();
        const std::uint64_t token = physical_->ownership.addInterest(this, std::move(callback));
        // Remembered for the destructor, which removes the listeners the client left registered.
        interests_.push_back(token);
        return token;
    }
    void removeInterestNotification(std::uint64_t token) override {
        auto it = std::find(interests_.begin(), interests_.end(), token);
        // A token this object did not hand out is ignored: the listeners are shared with other
        // clients, whose entries must stay.
        if (it == interests_.end()) return;
        interests_.erase(it);
        physical_->ownership.removeInterest(token);
    }

private:
    // The alternate settings of the active configuration that `take` accepts, in order.
    template <class Take>
    IOReturn collectInterfaces(std::vector<std::unique_ptr<Interface>>& out, Take take) {
        // Emptied before the checks, so a failed call leaves no interfaces of an earlier one
        // behind.
        out.clear();
        {
            std::lock_guard lock(handle_->mutex);
            if (handle_->handle == nullptr) return kIOReturnNotOpen;
        }
        // The descriptor belongs to the device and not to the handle, so the mutex is not needed
        // any longer. LibusbInterface copies what it uses, which is why the descriptor can be
        // freed after the loop.
        libusb_config_descriptor* config = nullptr;
        const int r = libusb_get_active_config_descriptor(device_, &config);
        if (r != LIBUSB_SUCCESS) return fromLibusb(r);
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting; ++a) {
                if (!take(interface, a)) continue;
                out.push_back(std::make_unique<LibusbInterface>(handle_, interface.altsetting[a]));
            }
        }
        libusb_free_config_descriptor(config);
        return kIOReturnSuccess;
    }
    IOReturn openAs(bool seize) {
        {
            std::lock_guard lock(handle_->mutex);
            if (handle_->handle != nullptr) return kIOReturnSuccess;
        }
        // Ownership comes before libusb, so a second client in this process is refused without
        // touching the device. Seizing is refused as well while another client holds it; the
        // difference lies in the message the listeners get, and the opener tries again later.
        const IOReturn owned = physical_->ownership.open(this, seize);
        if (owned != kIOReturnSuccess) return owned;
        libusb_device_handle* h = nullptr;
        const int r = libusb_open(device_, &h);
        if (r != LIBUSB_SUCCESS) {
            // The failures after this point give ownership back too, or the device would stay held
            // by a client without a handle.
            physical_->ownership.close(this);
            return fromLibusb(r);
        }
        std::lock_guard lock(handle_->mutex);
        handle_->handle = h;
        const int claimed = claimFree();
        if (claimed != LIBUSB_SUCCESS) {
            // One interface was busy. Those claimed before it are released with the handle, so a
            // failed open holds nothing.
            for (int number : handle_->claimed) libusb_release_interface(h, number);
            handle_->claimed.clear();
            libusb_close(h);
            handle_->handle = nullptr;
            physical_->ownership.close(this);
            return fromLibusb(claimed);
        }
        return kIOReturnSuccess;
    }
    // Claims every interface of the active configuration that no kernel driver serves; a
    // claim held elsewhere answers busy. Caller holds the handle's mutex.
    int claimFree() {
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(device_, &config) != LIBUSB_SUCCESS) {
            return LIBUSB_SUCCESS;  // unconfigured: nothing to claim yet
        }
        int result = LIBUSB_SUCCESS;
        for (int i = 0; i < config->bNumInterfaces && result == LIBUSB_SUCCESS; ++i) {
            if (config->interface[i].num_altsetting < 1) continue;
            const int number = config->interface[i].altsetting[0].bInterfaceNumber;
            // An interface with a kernel driver is left to LibusbInterface::open, which detaches
            // the driver when somebody asks for that interface. With usblp on interface 0 and no
            // driver on 1, only 1 is claimed here.
            if (libusb_kernel_driver_active(handle_->handle, number) == 1) continue;
            const int r = libusb_claim_interface(handle_->handle, number);
            if (r == LIBUSB_SUCCESS) {
                handle_->claimed.insert(number);
            } else if (r == LIBUSB_ERROR_BUSY) {
                result = r;
            }
        }
        libusb_free_config_descriptor(config);
        return result;
    }

    libusb_device* device_;
    std::shared_ptr<PhysicalDevice> physical_;
    std::shared_ptr<Handle> handle_ = std::make_shared<Handle>();
    std::vector<std::uint64_t> interests_;
};

class LibusbHost : public Host {
public:
    std::vector<std::unique_ptr<Device>> devices() override {
        std::vector<std::unique_ptr<Device>> out;
        libusb_context* ctx = Context::get().ctx();
        if (ctx == nullptr) return out;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        for (ssize_t i = 0; i < n; ++i) {
            // LibusbDevice takes its own reference, so freeing the list below does not take the
            // device away from it. Nothing is opened for the listing.
            out.push_back(std::make_unique<LibusbDevice>(
                list[i], Context::get().physical(list[i], Context::Lookup::Present)));
        }
        if (list != nullptr) libusb_free_device_list(list, 1);
        return out;
    }

    std::uint64_t addHotplugWatch(HotplugCallback callback) override {
        Context& context = Context::get();
        if (context.ctx() == nullptr) return 0;
        auto watch = std::make_shared<Context::Watch>();
        watch->callback = std::move(callback);
        std::uint64_t token;
        {
            std::lock_guard lock(context.watchMutex);
            token = context.nextWatch++;
            // Entered before the registration: with the enumeration flag libusb calls onHotplug
            // for the present devices before the registration returns, and onHotplug looks the
            // token up here. It also takes watchMutex, so the lock must have ended by then.
            context.watches[token] = watch;
        }
        if (!Context::hasHotplug()) {
            // No hotplug on this system: what is present now, later changes from the poll.
            context.ensurePolling();
            // Does what the enumeration flag does on the other path: the present devices are
            // reported as arrivals on the calling thread, before the token is returned.
            for (auto& device : devices()) watch->callback(std::move(device), true);
            return token;
        }
        context.ensureRemovalWatch();
        libusb_hotplug_callback_handle handle = 0;
        const int r = libusb_hotplug_register_callback(
            context.ctx(),
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &onHotplug,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(token)), &handle);
        std::lock_guard lock(context.watchMutex);
        if (r != LIBUSB_SUCCESS) {
            // The watch was entered early, so a failed registration has to take it out again.
            context.watches.erase(token);
            return 0;
        }
        watch->handle = handle;
        watch->registered = true;
        context.ensureEventThread();
        return token;
    }

    void removeHotplugWatch(std::uint64_t token) override {
        Context& context = Context::get();
        std::shared_ptr<Context::Watch> watch;
        {
            std::lock_guard lock(context.watchMutex);
            auto it = context.watches.find(token);
            if (it == context.watches.end()) return;
            watch = it->second;
            // Taken out of the map before it is deregistered: callbacks that start later find no
            // entry, and one under way keeps the watch through its own shared pointer.
            context.watches.erase(it);
        }
        if (watch->registered) libusb_hotplug_deregister_callback(context.ctx(), watch->handle);
    }

private:
    static int LIBUSB_CALL onHotplug(libusb_context*, libusb_device* device,
                                     libusb_hotplug_event event, void* user) {
        Context& context = Context::get();
        // The user data is the token and not a pointer to the watch, so a late callback for a
        // removed watch finds no entry and returns.
        const auto token = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(user));
        std::shared_ptr<Context::Watch> watch;
        bool registered;
        {
            std::lock_guard lock(context.watchMutex);
            auto it = context.watches.find(token);
            if (it == context.watches.end()) return 0;
            watch = it->second;
            registered = watch->registered;
        }
        const bool arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
        // Enumeration at registration reports present devices as arrivals; keep their state.
        // The removal message comes from the context's own removal watch.
        auto physical = context.physical(
            device, arrived ? (registered ? Context::Lookup::Arrived : Context::Lookup::Present)
                            : Context::Lookup::Left);
        // Called without watchMutex, so that the callback can remove a watch. It receives a device
        // object of its own, for departures too, where the cached properties still say what has
        // left.
        watch->callback(std::make_unique<LibusbDevice>(device, physical), arrived);
        return 0;
    }
};

void Context::pollLoop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Ends after 500 ms or at the destructor's notification. An early wakeup does no harm
        // beyond comparing the lists sooner.
        stopped_.wait_for(lock, std::chrono::milliseconds(500));
        if (stop_) break;
        // Listing the devices can take a while, and lookups by other threads need this mutex.
        lock.unlock();
        std::map<std::string, libusb_device*> now = snapshot();
        lock.lock();
        std::vector<std::pair<libusb_device*, bool>> changes;
        // Departures are listed before arrivals. When a replug turns "1-2@5" into "1-2@6", the old
        // state gets its removal message before the arrival puts new state into the slot for port
        // "1-2".
        for (auto& [key, device] : polled_) {
            if (now.count(key) == 0) changes.emplace_back(device, false);
        }
        for (auto& [key, device] : now) {
            if (polled_.count(key) == 0) changes.emplace_back(device, true);
        }
        std::swap(polled_, now);  // `now` holds the old list's references until below
        // reportPolledChange calls physical(), which locks mutex_; with it still held the thread
        // would wait for itself.
        lock.unlock();
        for (auto& [device, arrived] : changes) reportPolledChange(device, arrived);
        // After the swap these are the previous list's references. The departed devices among them
        // were needed for the reports, so they are released only now.
        for (auto& [key, device] : now) libusb_unref_device(device);
        lock.lock();
    }
}

void reportPolledChange(libusb_device* device, bool arrived) {
    Context& context = Context::get();
    auto physical =
        context.physical(device, arrived ? Context::Lookup::Arrived : Context::Lookup::Left);
    if (!arrived) physical->ownership.broadcast(kIOMessageServiceIsTerminated);
    std::vector<std::shared_ptr<Context::Watch>> watches;
    {
        std::lock_guard lock(context.watchMutex);
        // Copied so that the callbacks run without watchMutex.
        for (auto& [token, watch] : context.watches) watches.push_back(watch);
    }
    for (auto& watch : watches) {
        // The callback takes ownership of its device object, so a new one is made for each watch;
        // the physical state behind them is shared.
        watch->callback(std::make_unique<LibusbDevice>(device, physical), arrived);
    }
}

std::mutex& hostMutex() {
    // A function's static is made on first use, so host() also works while other files' globals
    // are still being initialised.
    static std::mutex m;
    return m;
}
std::shared_ptr<Host>& installedHost() {
    static std::shared_ptr<Host> h;
    return h;
}

// A module carrying its own copy of this layer uses the host its program published, as it
// borrows the program's Qt application: a settings host running on the USB double publishes it.
std::shared_ptr<Host> publishedHost() {
    auto* host = bundle::publishedByProgram<std::shared_ptr<Host>>(kPublishedHostSymbol);
    // Copies the program's shared pointer, so the host stays in existence for as long as it is
    // used here.
    return host != nullptr ? *host : nullptr;
}

}  // namespace

std::shared_ptr<Host> host() {
    std::lock_guard lock(hostMutex());
    // The first choice is kept: an installed host wins, then the one the program published, then
    // libusb. The lock covers the whole choice, so two threads asking at once get the same host.
    if (!installedHost()) installedHost() = publishedHost();
    if (!installedHost()) installedHost() = std::make_shared<LibusbHost>();
    return installedHost();
}

void setHostForTesting(std::shared_ptr<Host> replacement) {
    std::lock_guard lock(hostMutex());
    // Passing nullptr makes the next host() choose anew. Callers that still hold the former host
    // keep it through their own shared pointers.
    installedHost() = std::move(replacement);
}

}  // namespace platform::usb
