/*
 * Carries command blocks from a USB host to the DeviceEmulator and plays back its replies with the
 * delays, trickles and cuts an Exchange asks for. Written bytes gather in an inbox until a whole
 * block is there; the device handles it at once, and later reads take the reply piece by piece.
 * One mutex guards the inbox, the reply and the read position. The fake device's callbacks and the
 * public methods lead to the same State, so both routes behave alike.
 */
#include "tools/device-emulator/UsbFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace device_emulator {

using namespace platform::usb;

namespace {
constexpr std::uint8_t kButtonMessage[8] = {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
// A block header announcing more than this is taken as garbage, not waited for.
constexpr std::uint32_t kMaxCommandBody = 16u << 20;
}  // namespace

struct UsbFrontEnd::State {
    explicit State(DeviceEmulator& d) : device(d) {}

    DeviceEmulator& device;
    std::mutex mutex;
    std::weak_ptr<testing::FakeDevice> fake;
    Bytes inbox;  // bulk-out bytes of the command being received
    Exchange pending;
    std::size_t offset = 0;  // reply bytes already read
    bool hasReply = false;

    void bulkOut(std::span<const std::uint8_t> data) {
        bool button = false;
        {
            std::lock_guard lock(mutex);
            inbox.insert(inbox.end(), data.begin(), data.end());
            // One write may complete several blocks or none. A header announcing 4 bytes makes a
            // block of 8 + 4 = 12; what follows starts the next block. A completed block replaces
            // a reply that was not fully read.
            while (inbox.size() >= 8) {
                const std::uint32_t length = readBe32(inbox.data() + 4);
                if (length > kMaxCommandBody) {
                    // With an unusable length the next block boundary is unknown, so the whole
                    // inbox goes.
                    device.handle(inbox, Transport::Usb);  // logged as malformed
                    inbox.clear();
                    break;
                }
                if (inbox.size() < 8u + length) break;
                const Bytes block(inbox.begin(), inbox.begin() + 8 + length);
                inbox.erase(inbox.begin(), inbox.begin() + 8 + length);
                // The mutex is held here and is not recursive, so nothing the device calls from
                // handle may come back into this State.
                pending = device.handle(block, Transport::Usb);
                offset = 0;
                hasReply = !pending.reply.empty();
                button = button || pending.pressButton;
            }
        }
        // pressButton locks the mutex itself, so it has to wait until the scope above has released
        // it.
        if (button) pressButton();
    }

    IOReturn bulkIn(std::uint32_t requested, std::vector<std::uint8_t>& out) {
        std::unique_lock lock(mutex);
        if (!hasReply) return kIOUSBTransactionTimeout;  // the device has nothing to say
        const Exchange& e = pending;
        // The first read waits delayMs, later ones trickleMs and only when trickling. A 20-byte
        // reply with trickleBytes 8 goes to large reads as 8, 8 and 4 bytes.
        std::uint32_t wait = offset == 0 ? e.delayMs : (e.trickleBytes != 0 ? e.trickleMs : 0);
        const std::size_t limit =
            e.cutAfter ? std::min(*e.cutAfter, e.reply.size()) : e.reply.size();
        // With a cut at 12 of 20 bytes, reads succeed up to byte 12, the next one fails here, and
        // those after it time out.
        if (offset >= limit) {
            hasReply = false;
            return kIOReturnNoDevice;  // the link went away mid-block
        }
        std::size_t n = std::min<std::size_t>(requested, limit - offset);
        if (e.trickleBytes != 0) n = std::min<std::size_t>(n, e.trickleBytes);
        out.assign(e.reply.begin() + static_cast<std::ptrdiff_t>(offset),
                   e.reply.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        if (offset >= e.reply.size()) hasReply = false;
        // Sleeping without the lock lets writes and button presses go on; out is already filled,
        // so a new reply cannot change it.
        lock.unlock();
        if (wait != 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        return kIOReturnSuccess;
    }

    void pressButton() {
        std::shared_ptr<testing::FakeDevice> device;
        std::function<void(std::span<const std::uint8_t>)> sink;
        {
            // Both targets are copied under the lock and called after it, so a receiver may call
            // back in without a deadlock.
            std::lock_guard lock(mutex);
            device = fake.lock();
            sink = interruptSink;
        }
        if (device) {
            device->sendInterrupt(kButtonMessage);
        } else if (sink) {
            sink(kButtonMessage);
        }
    }

    std::function<void(std::span<const std::uint8_t>)> interruptSink;
};

UsbFrontEnd::UsbFrontEnd(DeviceEmulator& device) : state_(std::make_shared<State>(device)) {}

std::shared_ptr<testing::FakeDevice> UsbFrontEnd::attach(testing::FakeHost& host,
                                                         std::uint32_t locationId) {
    const EmulatorModel& model = emulatedModel();
    DeviceProperties properties;
    properties.idVendor = model.vendorId;
    properties.idProduct = model.productId;
    properties.locationID = locationId;
    properties.registryName = model.usbProductName;
    properties.vendorName = model.usbVendorName;
    auto fake = std::make_shared<testing::FakeDevice>(
        properties, std::vector<testing::FakeInterfaceSpec>{testing::printerInterface(),
                                                            testing::scannerInterface()});
    // The callbacks hold no ownership: a fake device that outlives the front end drops writes and
    // answers reads with kIOReturnNoDevice.
    std::weak_ptr<State> weak = state_;
    fake->onBulkOut = [weak](std::span<const std::uint8_t> data) {
        if (auto state = weak.lock()) state->bulkOut(data);
    };
    fake->onBulkIn = [weak](std::uint32_t requested, std::vector<std::uint8_t>& out) {
        auto state = weak.lock();
        return state ? state->bulkIn(requested, out) : kIOReturnNoDevice;
    };
    {
        std::lock_guard lock(state_->mutex);
        state_->fake = fake;
    }
    host.plug(fake);
    return fake;
}

void UsbFrontEnd::pressScanButton() { state_->pressButton(); }

void UsbFrontEnd::bulkOut(std::span<const std::uint8_t> data) { state_->bulkOut(data); }

IOReturn UsbFrontEnd::bulkIn(std::uint32_t requested, std::vector<std::uint8_t>& out) {
    return state_->bulkIn(requested, out);
}

void UsbFrontEnd::setInterruptSink(std::function<void(std::span<const std::uint8_t>)> sink) {
    std::lock_guard lock(state_->mutex);
    state_->interruptSink = std::move(sink);
}

}  // namespace device_emulator
