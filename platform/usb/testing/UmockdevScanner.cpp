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

namespace platform::usb::testing {
namespace {

constexpr std::uint8_t kBulkOut = 0x01;
constexpr std::uint8_t kBulkIn = 0x82;
constexpr std::uint8_t kInterruptIn = 0x83;

// Device, configuration, interface and endpoint descriptors as sysfs gives them.
std::vector<std::uint8_t> descriptors(const UmockdevIdentity& id) {
    auto lo = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    auto hi = [](unsigned v) { return static_cast<std::uint8_t>(v >> 8); };
    auto endpoint = [](std::uint8_t address, std::uint8_t type, std::uint16_t size,
                       std::uint8_t interval) {
        return std::vector<std::uint8_t>{7,
                                         5,
                                         address,
                                         type,
                                         static_cast<std::uint8_t>(size),
                                         static_cast<std::uint8_t>(size >> 8),
                                         interval};
    };
    std::vector<std::uint8_t> config = {
        9, 4, 0, 0, 2, 7, 1, 2, 0,  // printer interface: class 7
    };
    for (const auto& e : {endpoint(0x04, 2, 512, 0), endpoint(0x85, 2, 512, 0)}) {
        config.insert(config.end(), e.begin(), e.end());
    }
    const std::vector<std::uint8_t> scanner = {9, 4, 1, 0, 3, 0xFF, 0xFF, 0xFF, 0};
    config.insert(config.end(), scanner.begin(), scanner.end());
    for (const auto& e : {endpoint(kBulkOut, 2, 512, 0), endpoint(kBulkIn, 2, 512, 0),
                          endpoint(kInterruptIn, 3, 8, 10)}) {
        config.insert(config.end(), e.begin(), e.end());
    }
    const unsigned total = 9 + static_cast<unsigned>(config.size());
    std::vector<std::uint8_t> out = {18,
                                     1,
                                     0x00,
                                     0x02,
                                     0,
                                     0,
                                     0,
                                     64,
                                     lo(id.vendorId),
                                     hi(id.vendorId),
                                     lo(id.productId),
                                     hi(id.productId),
                                     0x00,
                                     0x01,
                                     1,
                                     2,
                                     0,
                                     1,
                                     9,
                                     2,
                                     lo(total),
                                     hi(total),
                                     2,
                                     1,
                                     0,
                                     0xC0,
                                     50};
    out.insert(out.end(), config.begin(), config.end());
    return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char pair[3];
    for (const auto b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

struct Urb {
    Urb() = default;
    Urb(Urb&& other) noexcept { *this = std::move(other); }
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
    ~Urb() { release(); }

    UMockdevIoctlData* data = nullptr;    // the host's usbdevfs_urb (a reference we own)
    UMockdevIoctlData* buffer = nullptr;  // its transfer buffer (a reference we own)
    std::uint8_t endpoint = 0;
    std::uint8_t type = 0;
    int length = 0;
    // The completion, written into the host's memory when it reaps the URB.
    int status = 0;
    std::vector<std::uint8_t> in;
    int actual = 0;

    void release() {
        if (buffer != nullptr) umockdev_ioctl_data_unref(buffer);
        if (data != nullptr) umockdev_ioctl_data_unref(data);
        buffer = data = nullptr;
    }
};

// One open of the device node.
struct Client {
    bool dead = false;  // opened before an unplug
    std::vector<Urb> pending;
    std::deque<Urb> reapable;
};

}  // namespace

struct UmockdevScanner::State {
    UmockdevIdentity identity;
    UsbWire wire;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string sysPath;
    std::string devNode;

    mutable std::mutex mutex;
    std::map<const void*, Client> clients;
    std::map<int, const void*> claims;
    std::deque<std::vector<std::uint8_t>> interrupts;
    std::vector<std::string> log;
    // Only the test bed's thread touches these.
    std::vector<Urb> keepUntilCompleted;
    UMockdevIoctlData* keepSlotUntilCompleted = nullptr;

    ~State() {
        if (testbed != nullptr && handler != nullptr) {
            umockdev_testbed_detach_ioctl(testbed, devNode.c_str(), nullptr);
        }
        if (handler != nullptr) g_object_unref(handler);
        if (testbed != nullptr) g_object_unref(testbed);
    }

    static void connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* state = static_cast<State*>(self);
        std::lock_guard lock(state->mutex);
        state->clients[client] = Client{};
    }

    // Runs on the test bed's thread, one request at a time.
    static gboolean request(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* state = static_cast<State*>(self);
        long result = 0;
        int error = 0;
        state->answer(client, umockdev_ioctl_client_get_request(client),
                      umockdev_ioctl_client_get_arg(client), result, error);
        umockdev_ioctl_client_complete(client, result, error);
        state->keepUntilCompleted.clear();
        if (state->keepSlotUntilCompleted != nullptr) {
            umockdev_ioctl_data_unref(state->keepSlotUntilCompleted);
            state->keepSlotUntilCompleted = nullptr;
        }
        return TRUE;
    }

    void answer(UMockdevIoctlClient* client, gulong request, UMockdevIoctlData* arg, long& result,
                int& error) {
        auto fail = [&](int e) {
            result = -1;
            error = e;
        };
        const bool reaping = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
        {
            std::lock_guard lock(mutex);
            const Client& c = clients[client];
            if (c.dead && !(reaping && !c.reapable.empty())) return fail(ENODEV);
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                // As a kernel whose host controller has no scatter-gather: libusb submits long
                // bulk transfers as 16 KiB URBs and ends them at the first short one.
                std::uint32_t caps =
                    USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
                UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof caps, nullptr);
                if (out == nullptr) return fail(EFAULT);
                umockdev_ioctl_data_update(out, 0, reinterpret_cast<guint8*>(&caps), sizeof caps);
                umockdev_ioctl_data_unref(out);
                return;
            }
            case USBDEVFS_GETDRIVER:
                return fail(ENODATA);  // no kernel driver on any interface
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_RELEASEINTERFACE:
                return claim(client, request == USBDEVFS_CLAIMINTERFACE, arg, result, error);
            case USBDEVFS_SETINTERFACE:
            case USBDEVFS_SETCONFIGURATION:
            case USBDEVFS_CLEAR_HALT:
                return;
            case USBDEVFS_SUBMITURB:
                return submit(client, arg, result, error);
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                return reap(client, arg, result, error);
            case USBDEVFS_DISCARDURB:
                return discard(client, arg, result, error);
            default: {
                std::lock_guard lock(mutex);
                char text[40];
                std::snprintf(text, sizeof text, "unhandled 0x%lx", request);
                log.push_back(text);
                return fail(ENOTTY);
            }
        }
    }

    void claim(const void* client, bool take, UMockdevIoctlData* arg, long& result, int& error) {
        UMockdevIoctlData* number = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
        if (number == nullptr) {
            result = -1;
            error = EFAULT;
            return;
        }
        int interface = 0;
        std::memcpy(&interface, number->data, sizeof interface);
        umockdev_ioctl_data_unref(number);
        std::lock_guard lock(mutex);
        auto it = claims.find(interface);
        if (take && it != claims.end() && it->second != client) {
            result = -1;
            error = EBUSY;
            return;
        }
        if (take) {
            claims[interface] = client;
        } else if (it != claims.end() && it->second == client) {
            claims.erase(it);
        }
        log.push_back((take ? "claim " : "release ") + std::to_string(interface));
    }

    void submit(const void* client, UMockdevIoctlData* arg, long& result, int& error) {
        Urb urb;
        urb.data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (urb.data == nullptr) {
            result = -1;
            error = EFAULT;
            return;
        }
        usbdevfs_urb header{};
        std::memcpy(&header, urb.data->data, sizeof header);
        urb.endpoint = header.endpoint;
        urb.type = header.type;
        urb.length = header.buffer_length;
        if (urb.length > 0) {
            urb.buffer = umockdev_ioctl_data_resolve(urb.data, offsetof(usbdevfs_urb, buffer),
                                                     static_cast<gsize>(urb.length), nullptr);
        }
        if (urb.length < 0 || (urb.length > 0 && urb.buffer == nullptr)) {
            result = -1;
            error = EFAULT;
            return;
        }
        const bool in = (urb.endpoint & 0x80) != 0;
        const char* kind = urb.type == USBDEVFS_URB_TYPE_INTERRUPT ? "interrupt-in"
                           : in                                    ? "bulk-in"
                                                                   : "bulk-out";
        {
            std::lock_guard lock(mutex);
            log.push_back(std::string(kind) + " " + std::to_string(urb.length));
        }
        if (!in) {
            // The wire is called without the lock: the device may answer at once.
            if (wire.bulkOut) {
                wire.bulkOut(std::span<const std::uint8_t>(urb.buffer->data,
                                                           static_cast<std::size_t>(urb.length)));
            }
            urb.actual = urb.length;
            return finish(client, std::move(urb));
        }
        if (urb.type == USBDEVFS_URB_TYPE_INTERRUPT)
            return waitForInterrupt(client, std::move(urb));
        std::vector<std::uint8_t> bytes;
        const IOReturn r = wire.bulkIn ? wire.bulkIn(static_cast<std::uint32_t>(urb.length), bytes)
                                       : kIOUSBTransactionTimeout;
        if (r == kIOUSBTransactionTimeout) {
            std::lock_guard lock(mutex);
            return park(clients[client], std::move(urb));
        }
        if (r != kIOReturnSuccess) {
            urb.status = -EPROTO;
        } else {
            bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(urb.length)));
            urb.actual = static_cast<int>(bytes.size());
            urb.in = std::move(bytes);
        }
        finish(client, std::move(urb));
    }

    void waitForInterrupt(const void* client, Urb urb) {
        std::lock_guard lock(mutex);
        if (interrupts.empty()) return park(clients[client], std::move(urb));
        fill(urb, interrupts.front());
        interrupts.pop_front();
        clients[client].reapable.push_back(std::move(urb));
    }

    // A transfer the device does not answer yet. The device may have gone while the wire was
    // asked: then it ends as the unplug ended the others. Caller holds the lock.
    static void park(Client& c, Urb urb) {
        if (!c.dead) {
            c.pending.push_back(std::move(urb));
            return;
        }
        urb.status = -ENODEV;
        c.reapable.push_back(std::move(urb));
    }

    static void fill(Urb& urb, const std::vector<std::uint8_t>& message) {
        urb.in.assign(message.begin(),
                      message.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            message.size(), static_cast<std::size_t>(urb.length))));
        urb.actual = static_cast<int>(urb.in.size());
    }

    void finish(const void* client, Urb urb) {
        std::lock_guard lock(mutex);
        clients[client].reapable.push_back(std::move(urb));
    }

    void reap(const void* client, UMockdevIoctlData* arg, long& result, int& error) {
        Urb urb;
        {
            std::lock_guard lock(mutex);
            auto& queue = clients[client].reapable;
            if (queue.empty()) {
                result = -1;
                error = EAGAIN;
                return;
            }
            urb = std::move(queue.front());
            queue.pop_front();
        }
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (slot == nullptr) {
            result = -1;
            error = EFAULT;
            return;
        }
        // The completion goes into the host's URB and buffer as this request completes.
        if (!urb.in.empty()) {
            umockdev_ioctl_data_update(urb.buffer, 0, urb.in.data(),
                                       static_cast<gint>(urb.in.size()));
        }
        umockdev_ioctl_data_update(urb.data, offsetof(usbdevfs_urb, status),
                                   reinterpret_cast<guint8*>(&urb.status), sizeof urb.status);
        umockdev_ioctl_data_update(urb.data, offsetof(usbdevfs_urb, actual_length),
                                   reinterpret_cast<guint8*>(&urb.actual), sizeof urb.actual);
        umockdev_ioctl_data_set_ptr(slot, 0, urb.data);
        // Written back when the request completes: kept until then.
        keepUntilCompleted.push_back(std::move(urb));
        keepSlotUntilCompleted = slot;
    }

    void discard(const void* client, UMockdevIoctlData* arg, long& result, int& error) {
        // The argument is the host's address of the URB itself.
        unsigned long address = arg->client_addr;
        if (arg->data_len >= static_cast<gint>(sizeof address)) {
            std::memcpy(&address, arg->data, sizeof address);
        }
        std::lock_guard lock(mutex);
        log.push_back("discard");
        auto& c = clients[client];
        for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
            if (it->data->client_addr != address) continue;
            it->status = -ENOENT;
            c.reapable.push_back(std::move(*it));
            c.pending.erase(it);
            return;
        }
        result = -1;
        error = EINVAL;  // already completed
    }
};

std::unique_ptr<UmockdevScanner> UmockdevScanner::create(const UmockdevIdentity& identity,
                                                         UsbWire wire, std::string* whyNot) {
    if (dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD) == nullptr) {
        if (whyNot)
            *whyNot = "umockdev's preload library is not loaded (run under umockdev-wrapper)";
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->identity = identity;
    state->wire = std::move(wire);
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", identity.bus, identity.address);
    state->devNode = node;
    state->sysPath =
        "/sys/devices/" + std::to_string(identity.bus) + "-" + std::to_string(identity.port);
    state->testbed = umockdev_testbed_new();
    state->handler = umockdev_ioctl_base_new();
    g_signal_connect(state->handler, "client-connected", G_CALLBACK(&State::connected),
                     state.get());
    g_signal_connect(state->handler, "handle-ioctl", G_CALLBACK(&State::request), state.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(state->testbed, node, state->handler, &error)) {
        if (whyNot) *whyNot = std::string("umockdev refused the device node: ") + error->message;
        g_error_free(error);
        return nullptr;
    }
    return std::unique_ptr<UmockdevScanner>(new UmockdevScanner(std::move(state)));
}

UmockdevScanner::UmockdevScanner(std::shared_ptr<State> state) : state_(std::move(state)) {}

UmockdevScanner::~UmockdevScanner() = default;

void UmockdevScanner::plug() {
    const UmockdevIdentity& id = state_->identity;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers,
                  "E: BUSNUM=%03u\nE: DEVNUM=%03u\nA: busnum=%u\nA: devnum=%u\n"
                  "A: idVendor=%04x\nA: idProduct=%04x\n",
                  id.bus, id.address, id.bus, id.address, id.vendorId, id.productId);
    const std::string record =
        "P: " + state_->sysPath.substr(4) + "\nN: " + state_->devNode.substr(5) +
        "\nE: DEVNAME=" + state_->devNode + "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\n" +
        numbers + "A: speed=480\nA: bConfigurationValue=1\nA: manufacturer=" + id.manufacturer +
        "\nA: product=" + id.product + "\nH: descriptors=" + hex(descriptors(id)) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(state_->testbed, record.c_str(), &error)) {
        std::fprintf(stderr, "UmockdevScanner: %s\n", error->message);
        g_error_free(error);
        return;
    }
    umockdev_testbed_uevent(state_->testbed, state_->sysPath.c_str(), "add");
}

void UmockdevScanner::unplug() {
    {
        // As the kernel does on a disconnection: transfers under way end with ENODEV (the host
        // still reaps them), and every other request on the handles open now fails so.
        std::lock_guard lock(state_->mutex);
        for (auto& [key, client] : state_->clients) {
            client.dead = true;
            for (auto& urb : client.pending) {
                urb.status = -ENODEV;
                client.reapable.push_back(std::move(urb));
            }
            client.pending.clear();
        }
        state_->claims.clear();
    }
    umockdev_testbed_uevent(state_->testbed, state_->sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(state_->testbed, state_->sysPath.c_str());
}

void UmockdevScanner::sendInterrupt(std::span<const std::uint8_t> message) {
    std::lock_guard lock(state_->mutex);
    for (auto& [key, client] : state_->clients) {
        if (client.dead) continue;
        for (auto it = client.pending.begin(); it != client.pending.end(); ++it) {
            if (it->type != USBDEVFS_URB_TYPE_INTERRUPT) continue;
            State::fill(*it, {message.begin(), message.end()});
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
    const std::uint8_t port = static_cast<std::uint8_t>(state_->identity.port);
    return locationIDFromPortPath(state_->identity.bus, std::span<const std::uint8_t>(&port, 1));
}

}  // namespace platform::usb::testing
