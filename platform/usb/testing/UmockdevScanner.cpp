/*
 * Answers usbdevfs requests on an emulated device node: umockdev signals each ioctl on the test
 * bed's thread and State replies. A submitted URB is read from the host's memory, offered to the
 * UsbWire callbacks or the queued interrupts, and then parked in its client's pending list or
 * moved to reapable, from which a later reap writes the completion back. One mutex guards clients,
 * claims, interrupts and log, since a test calls unplug(), sendInterrupt() and requests() from
 * outside that thread. create() attaches the handler; plug() then makes the device visible.
 */
#include "platform/usb/testing/UmockdevScanner.h"

#include <dlfcn.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/usb/testing/UmockdevSysfs.h"

namespace platform::usb::testing {
namespace {

// One transfer the host submitted, with the references to its memory in the host.
struct Urb {
    Urb() = default;
    // The members take their null defaults first, so the swap in the assignment leaves the source
    // with null pointers and nothing to release.
    Urb(Urb&& other) noexcept { *this = std::move(other); }
    // Swaps the references instead of overwriting them: what this Urb held is released by the
    // other's destructor. Erasing from a vector, which move-assigns later elements over earlier
    // ones, depends on that.
    Urb& operator=(Urb&& other) noexcept {
        std::swap(data, other.data);
        std::swap(buffer, other.buffer);
        endpoint = other.endpoint;
        type = other.type;
        length = other.length;
        status = other.status;
        in = std::move(other.in);
        actual = other.actual;
        return *this;
    }
    ~Urb() {
        if (buffer != nullptr) umockdev_ioctl_data_unref(buffer);
        if (data != nullptr) umockdev_ioctl_data_unref(data);
    }

    UMockdevIoctlData* data = nullptr;    // the host's usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;  // its transfer buffer
    std::uint8_t endpoint = 0;
    std::uint8_t type = 0;
    int length = 0;
    // The completion, written into the host's memory when it reaps the URB.
    int status = 0;
    std::vector<std::uint8_t> in;
    int actual = 0;

    // Bit 7 of the endpoint address is the direction: 0x82 & 0x80 is non-zero, device to host;
    // 0x01 gives 0, host to device.
    bool isIn() const { return (endpoint & 0x80) != 0; }
    bool isInterrupt() const { return type == USBDEVFS_URB_TYPE_INTERRUPT; }
    // Cuts the data to the host's buffer: 12 bytes for a URB of length 8 store 8 and set actual to
    // 8, while 3 bytes make a short transfer of 3. A URB of length 0 has no buffer and stores
    // nothing, which reap() relies on.
    void fill(std::span<const std::uint8_t> bytes) {
        const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(length));
        in.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        actual = static_cast<int>(n);
    }
};

// One open of the device node.
struct Client {
    bool dead = false;  // opened before an unplug
    std::vector<Urb> pending;
    // Finished URBs in order of completion; reap() takes one from the front per request.
    std::deque<Urb> reapable;

    // A transfer the device does not answer yet; on a handle of a device that has gone (also
    // while the wire was asked) it ends as the kernel ends it, with ENODEV.
    void park(Urb urb) {
        if (!dead) {
            pending.push_back(std::move(urb));
            return;
        }
        urb.status = -ENODEV;
        reapable.push_back(std::move(urb));
    }
};

}  // namespace

// The signal handlers hold a raw pointer to this object, so it must stay at one address and
// outlive the handler's attachment to the node.
struct UmockdevScanner::State {
    UmockdevIdentity identity;
    UsbWire wire;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;

    mutable std::mutex mutex;
    std::map<const void*, Client> clients;
    // Interface number to the client that holds it. There is one table for the device, so its
    // clients compete for an interface.
    std::map<int, const void*> claims;
    // Messages that found no pending interrupt read, oldest first.
    std::deque<std::vector<std::uint8_t>> interrupts;
    std::vector<std::string> log;
    // What the request being answered writes back; only the test bed's thread touches them.
    std::vector<Urb> reaped;
    UMockdevIoctlData* reapSlot = nullptr;

    ~State() {
        // Detached before the references are dropped, because the handler's signals carry a raw
        // pointer to this State.
        if (testbed != nullptr && handler != nullptr) {
            umockdev_testbed_detach_ioctl(testbed, devNodeOf(identity).c_str(), nullptr);
        }
        if (handler != nullptr) g_object_unref(handler);
        if (testbed != nullptr) g_object_unref(testbed);
    }

    // Assigns rather than inserts, so a client object at an address used before starts with empty
    // queues and not dead.
    static void connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* state = static_cast<State*>(self);
        std::lock_guard lock(state->mutex);
        state->clients[client] = Client{};
    }

    // Runs on the test bed's thread, one request at a time.
    static gboolean request(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* state = static_cast<State*>(self);
        const int error = state->answer(client, umockdev_ioctl_client_get_request(client),
                                        umockdev_ioctl_client_get_arg(client));
        // The host sees 0, or -1 with the errno. The reaped URB and the slot are released after
        // this call, since completing the request is when their changed bytes go to the host.
        umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
        state->reaped.clear();
        if (state->reapSlot != nullptr) umockdev_ioctl_data_unref(state->reapSlot);
        state->reapSlot = nullptr;
        return TRUE;
    }

    // The errno of the request's answer, 0 for success.
    int answer(const void* client, gulong request, UMockdevIoctlData* arg) {
        const bool reaping = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
        {
            std::lock_guard lock(mutex);
            const Client& c = clients[client];
            // A dead handle may still reap what has ended, one URB per request; after that the
            // reap gets ENODEV too, which tells libusb that the device has gone. With two URBs
            // left, two reaps pass this check and the third fails.
            if (c.dead && !(reaping && !c.reapable.empty())) return ENODEV;
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES:
                return capabilities(arg);
            case USBDEVFS_GETDRIVER:
                return ENODATA;  // no kernel driver on any interface
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_RELEASEINTERFACE:
                return claim(client, request == USBDEVFS_CLAIMINTERFACE, arg);
            case USBDEVFS_SETINTERFACE:
            case USBDEVFS_SETCONFIGURATION:
            case USBDEVFS_CLEAR_HALT:
                return 0;
            case USBDEVFS_SUBMITURB:
                return submit(client, arg);
            // Both forms answer at once: an empty queue gives EAGAIN, and the test bed's thread is
            // not held up.
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                return reap(client, arg);
            case USBDEVFS_DISCARDURB:
                return discard(client, arg);
            default: {
                char text[40];
                std::snprintf(text, sizeof text, "unhandled 0x%lx", request);
                note(text);
                return ENOTTY;
            }
        }
    }

    // Takes the lock itself, so claim() and discard(), which already hold it, append to the log
    // directly.
    void note(std::string text) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(text));
    }

    static int capabilities(UMockdevIoctlData* arg) {
        // As a kernel whose host controller has no scatter-gather: libusb submits long bulk
        // transfers as 16 KiB URBs and ends them at the first short one.
        std::uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        // The argument holds the host's pointer; resolving it gives a local copy of the bytes it
        // points to, or null on failure.
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof caps, nullptr);
        if (out == nullptr) return EFAULT;
        umockdev_ioctl_data_update(out, 0, reinterpret_cast<guint8*>(&caps), sizeof caps);
        umockdev_ioctl_data_unref(out);
        return 0;
    }

    int claim(const void* client, bool take, UMockdevIoctlData* arg) {
        UMockdevIoctlData* number = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
        if (number == nullptr) return EFAULT;
        int interface = 0;
        std::memcpy(&interface, number->data, sizeof interface);
        umockdev_ioctl_data_unref(number);
        std::lock_guard lock(mutex);
        auto it = claims.find(interface);
        // The owner may claim again; another client gets EBUSY and leaves no log entry. A release
        // by a client that is not the owner succeeds and is logged, but the owner's claim stays.
        if (take && it != claims.end() && it->second != client) return EBUSY;
        if (take) {
            claims[interface] = client;
        } else if (it != claims.end() && it->second == client) {
            claims.erase(it);
        }
        log.push_back((take ? "claim " : "release ") + std::to_string(interface));
        return 0;
    }

    // The URB and its buffer from the host's memory.
    static int readUrb(UMockdevIoctlData* arg, Urb& urb) {
        // Stored in the Urb at once, so that an early error return releases it through the
        // destructor.
        urb.data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (urb.data == nullptr) return EFAULT;
        usbdevfs_urb header{};
        std::memcpy(&header, urb.data->data, sizeof header);
        urb.endpoint = header.endpoint;
        urb.type = header.type;
        urb.length = header.buffer_length;
        // Checked before the length is converted to an unsigned size, where -1 would become a huge
        // count.
        if (urb.length < 0) return EINVAL;
        if (urb.length == 0) return 0;
        // Follows the buffer pointer inside the host's URB, so it is resolved from the URB's data
        // and not from the ioctl argument.
        urb.buffer = umockdev_ioctl_data_resolve(urb.data, offsetof(usbdevfs_urb, buffer),
                                                 static_cast<gsize>(urb.length), nullptr);
        return urb.buffer == nullptr ? EFAULT : 0;
    }

    // The interrupt type is tested first; other types take the bulk path, with the direction from
    // the endpoint. A result of 0 means that the URB was accepted; how the transfer ended is told
    // by its status when it is reaped.
    int submit(const void* client, UMockdevIoctlData* arg) {
        Urb urb;
        if (const int error = readUrb(arg, urb); error != 0) return error;
        note(std::string(urb.isInterrupt() ? "interrupt-in "
                         : urb.isIn()      ? "bulk-in "
                                           : "bulk-out ") +
             std::to_string(urb.length));
        if (urb.isInterrupt()) {
            // The look at the queue and the parking share one lock, so sendInterrupt() cannot
            // queue a message in between and leave this read waiting.
            std::lock_guard lock(mutex);
            if (interrupts.empty()) {
                clients[client].park(std::move(urb));
            } else {
                urb.fill(interrupts.front());
                interrupts.pop_front();
                clients[client].reapable.push_back(std::move(urb));
            }
            return 0;
        }
        // The wire is asked without the lock: the device may answer at once or take its time.
        if (!urb.isIn()) {
            // An empty write has no buffer to pass, so the wire does not see it; it still
            // completes, with actual 0.
            if (wire.bulkOut && urb.length > 0) {
                wire.bulkOut({urb.buffer->data, static_cast<std::size_t>(urb.length)});
            }
            urb.actual = urb.length;
        } else {
            std::vector<std::uint8_t> bytes;
            const IOReturn r = wire.bulkIn
                                   ? wire.bulkIn(static_cast<std::uint32_t>(urb.length), bytes)
                                   : kIOUSBTransactionTimeout;
            std::lock_guard lock(mutex);
            // A parked bulk read is not offered to the wire again: it stays until discard() or an
            // unplug ends it. libusb discards the URBs of a transfer that times out, so the host's
            // own time-out ends the wait.
            if (r == kIOUSBTransactionTimeout) {
                clients[client].park(std::move(urb));
                return 0;
            }
            if (r == kIOReturnSuccess) {
                urb.fill(bytes);
            } else {
                // The kernel's status for a failed transaction. actual stays 0, and bytes that
                // came with the error are not delivered.
                urb.status = -EPROTO;
            }
        }
        // The lock of the bulk-in branch ended with its block, so the mutex is not locked twice
        // here.
        std::lock_guard lock(mutex);
        clients[client].reapable.push_back(std::move(urb));
        return 0;
    }

    int reap(const void* client, UMockdevIoctlData* arg) {
        Urb urb;
        {
            std::lock_guard lock(mutex);
            auto& queue = clients[client].reapable;
            if (queue.empty()) return EAGAIN;
            // Moved out under the lock; from here on the URB belongs to this request alone and can
            // be written without it.
            urb = std::move(queue.front());
            queue.pop_front();
        }
        reapSlot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (reapSlot == nullptr) return EFAULT;
        // The completion goes into the host's URB and buffer as this request completes.
        if (!urb.in.empty()) {
            umockdev_ioctl_data_update(urb.buffer, 0, urb.in.data(),
                                       static_cast<gint>(urb.in.size()));
        }
        umockdev_ioctl_data_update(urb.data, offsetof(usbdevfs_urb, status),
                                   reinterpret_cast<guint8*>(&urb.status), sizeof urb.status);
        umockdev_ioctl_data_update(urb.data, offsetof(usbdevfs_urb, actual_length),
                                   reinterpret_cast<guint8*>(&urb.actual), sizeof urb.actual);
        // The host gets back the address of its own usbdevfs_urb, by which libusb recognises the
        // transfer.
        umockdev_ioctl_data_set_ptr(reapSlot, 0, urb.data);
        reaped.push_back(std::move(urb));
        return 0;
    }

    int discard(const void* client, UMockdevIoctlData* arg) {
        // The argument is the host's address of the URB itself.
        unsigned long address = arg->client_addr;
        // If the argument carries at least a pointer's worth of bytes, the URB's address is read
        // from them; otherwise client_addr is used.
        if (arg->data_len >= static_cast<gint>(sizeof address)) {
            std::memcpy(&address, arg->data, sizeof address);
        }
        std::lock_guard lock(mutex);
        log.push_back("discard");
        auto& c = clients[client];
        for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
            if (it->data->client_addr != address) continue;
            // The kernel's status for a cancelled URB. The host still has to reap it, so it moves
            // to reapable instead of being dropped.
            it->status = -ENOENT;
            c.reapable.push_back(std::move(*it));
            // Erases the emptied Urb that the move left behind. The erase invalidates the
            // iterator, hence the return straight after it.
            c.pending.erase(it);
            return 0;
        }
        return EINVAL;  // already completed
    }
};

std::unique_ptr<UmockdevScanner> UmockdevScanner::create(const UmockdevIdentity& identity,
                                                         UsbWire wire, std::string* whyNot) {
    // RTLD_NOLOAD asks whether the library is already in the process and does not load it, because
    // a preload library must be there from the start to intercept calls.
    if (dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD) == nullptr) {
        if (whyNot)
            *whyNot = "umockdev's preload library is not loaded (run under umockdev-wrapper)";
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->identity = identity;
    state->wire = std::move(wire);
    state->testbed = umockdev_testbed_new();
    state->handler = umockdev_ioctl_base_new();
    // Both handlers are connected before the node is attached, so no client can open it unnoticed.
    // Moving the shared_ptr later does not change the address they were given.
    g_signal_connect(state->handler, "client-connected", G_CALLBACK(&State::connected),
                     state.get());
    g_signal_connect(state->handler, "handle-ioctl", G_CALLBACK(&State::request), state.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(state->testbed, devNodeOf(identity).c_str(), state->handler,
                                       &error)) {
        if (whyNot) *whyNot = std::string("umockdev refused the device node: ") + error->message;
        g_error_free(error);
        return nullptr;
    }
    return std::unique_ptr<UmockdevScanner>(new UmockdevScanner(std::move(state)));
}

UmockdevScanner::UmockdevScanner(std::shared_ptr<State> state) : state_(std::move(state)) {}

UmockdevScanner::~UmockdevScanner() = default;

void UmockdevScanner::plug() {
    GError* error = nullptr;
    // The sysfs entry must exist before the event, since a listener reads it on hearing of the
    // device. If the record is refused, no event is sent and the reason goes to stderr.
    if (!umockdev_testbed_add_from_string(state_->testbed, sysfsRecord(state_->identity).c_str(),
                                          &error)) {
        std::fprintf(stderr, "UmockdevScanner: %s\n", error->message);
        g_error_free(error);
        return;
    }
    umockdev_testbed_uevent(state_->testbed, sysPathOf(state_->identity).c_str(), "add");
}

void UmockdevScanner::unplug() {
    {
        // As the kernel does on a disconnection: transfers under way end with ENODEV (the host
        // still reaps them), and every other request on the handles open now fails so.
        std::lock_guard lock(state_->mutex);
        for (auto& [key, client] : state_->clients) {
            // Set before the parking below, because park() looks at it to choose reapable over
            // pending.
            client.dead = true;
            std::vector<Urb> pending;
            pending.swap(client.pending);
            for (auto& urb : pending) client.park(std::move(urb));
        }
        state_->claims.clear();
    }
    // umockdev is called without the lock, and the event goes out while the sysfs entry still
    // exists.
    const std::string sysPath = sysPathOf(state_->identity);
    umockdev_testbed_uevent(state_->testbed, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(state_->testbed, sysPath.c_str());
}

void UmockdevScanner::sendInterrupt(std::span<const std::uint8_t> message) {
    std::lock_guard lock(state_->mutex);
    // One message completes one read: the first pending interrupt read of the first live client,
    // in the map's order by address and not by time of opening. Without such a read it is kept for
    // a later submit().
    for (auto& [key, client] : state_->clients) {
        if (client.dead) continue;
        for (auto it = client.pending.begin(); it != client.pending.end(); ++it) {
            if (!it->isInterrupt()) continue;
            it->fill(message);
            client.reapable.push_back(std::move(*it));
            client.pending.erase(it);
            return;
        }
    }
    state_->interrupts.emplace_back(message.begin(), message.end());
}

std::vector<std::string> UmockdevScanner::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::uint32_t UmockdevScanner::locationID() const {
    // The path is a single port because the device sits on the root hub. The port is cut to one
    // byte, so a value above 255 would lose its upper bits.
    const std::uint8_t port = static_cast<std::uint8_t>(state_->identity.port);
    return locationIDFromPortPath(state_->identity.bus, std::span<const std::uint8_t>(&port, 1));
}

}  // namespace platform::usb::testing
