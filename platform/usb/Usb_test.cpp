/*
 * Checks the USB layer in parts: location ids against a table, the notification port with a second
 * thread posting, and exclusive access and bulk timing on a FakeDevice. Clients made from the same
 * FakeDevice compete for it, which stands in for two openers of one scanner. The last test uses
 * the process's own host and must pass whatever is attached.
 */
#include "platform/usb/Usb.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/runloop/RunLoop.h"
#include "platform/usb/NotificationPort.h"
#include "platform/usb/testing/UsbDouble.h"

namespace platform::usb {
namespace {

TEST(UsbLocationID, FromBusAndPortPath) {
    struct Case {
        unsigned bus;
        std::vector<std::uint8_t> ports;
        std::uint32_t expected;
    };
    // The bus is shifted into the top byte and the ports fill nibbles from the left: bus 0xFF with
    // port 15 gives 0xFF000000 + 0x00F00000. Six ports use up the remaining 24 bits, so a seventh
    // has no place.
    const Case cases[] = {
        {3, {1, 4}, 0x03140000},
        {1, {}, 0x01000000},
        {2, {1, 2, 3, 4, 5, 6}, 0x02123456},
        {0xFF, {15}, 0xFFF00000},
        {256, {1}, 0},                  // bus does not fit the top byte
        {1, {16}, 0},                   // port does not fit a nibble
        {1, {1, 1, 1, 1, 1, 1, 1}, 0},  // deeper than six ports
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locationIDFromPortPath(c.bus, c.ports), c.expected) << "bus " << c.bus;
    }
}

TEST(UsbNotificationPort, RunsEventsOnTheLoopThreadInOrder) {
    auto port = NotificationPort::create();
    ASSERT_TRUE(port);
    auto& loop = runloop::RunLoop::current();
    std::vector<int> seen;
    const auto self = std::this_thread::get_id();
    bool onLoopThread = true;
    // Posted before the port is on a loop: kept until it is.
    port->post([&] { seen.push_back(0); });
    port->addToRunLoop(loop);
    std::thread poster([&] {
        for (int i = 1; i <= 3; ++i) {
            // The counter is captured by value, since the event may run after the loop has moved
            // on. The shared variables need no lock while events run on the loop's thread only.
            port->post([&, i] {
                seen.push_back(i);
                onLoopThread = onLoopThread && std::this_thread::get_id() == self;
                // Events run in order, so stopping at the third means the earlier ones are done.
                // The 10 second limit matters only if an event gets lost.
                if (i == 3) loop.stop();
            });
        }
    });
    EXPECT_EQ(loop.runInMode(runloop::kDefaultMode, std::chrono::seconds(10)),
              runloop::RunResult::Stopped);
    poster.join();
    port->removeFromRunLoop();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(onLoopThread);
}

TEST(UsbExclusiveAccess, SecondClientIsRefusedAndTheHolderIsTold) {
    DeviceProperties props;
    props.locationID = 0x01100000;
    auto device = std::make_shared<testing::FakeDevice>(
        props, std::vector<testing::FakeInterfaceSpec>{testing::scannerInterface()});
    auto holder = testing::makeClient(device);
    auto other = testing::makeClient(device);
    std::vector<std::uint32_t> messages;
    holder->addInterestNotification([&](std::uint32_t m) { messages.push_back(m); });

    ASSERT_EQ(holder->open(), kIOReturnSuccess);
    EXPECT_EQ(other->open(), kIOReturnExclusiveAccess);
    EXPECT_EQ(other->openSeize(), kIOReturnExclusiveAccess);
    // One message for each refused attempt, in order: the plain open, then the seize.
    EXPECT_EQ(messages, (std::vector<std::uint32_t>{kIOMessageServiceIsAttemptingOpen,
                                                    kIOMessageServiceIsRequestingClose}));
    holder->close();
    EXPECT_EQ(other->openSeize(), kIOReturnSuccess);
    // Releasing a client gives the device up.
    other.reset();
    EXPECT_FALSE(device->isOpen());
}

TEST(UsbDouble, BulkReadsWaitForTheDeviceUpToTheirTimeout) {
    DeviceProperties props;
    props.locationID = 0x01100000;
    auto device = std::make_shared<testing::FakeDevice>(
        props, std::vector<testing::FakeInterfaceSpec>{testing::scannerInterface()});
    // The device answers each command from its own thread, a little later.
    std::vector<std::thread> answers;
    device->onBulkOut = [&](std::span<const std::uint8_t> command) {
        // The bytes are copied because the span need not outlive the callback, while the answering
        // thread reads them 20 ms later.
        std::vector<std::uint8_t> echo(command.begin(), command.end());
        answers.emplace_back([device, echo] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            device->queueBulkIn(echo);
        });
    };
    auto client = testing::makeClient(device);
    ASSERT_EQ(client->open(), kIOReturnSuccess);
    std::vector<std::unique_ptr<Interface>> interfaces;
    ASSERT_EQ(client->interfaces(interfaces), kIOReturnSuccess);
    ASSERT_EQ(interfaces.size(), 1u);
    Interface& scanner = *interfaces[0];
    ASSERT_EQ(scanner.open(), kIOReturnSuccess);

    const std::uint8_t command[] = {1, 2, 3};
    ASSERT_EQ(scanner.writePipe(1, command, 1000, 1000), kIOReturnSuccess);
    std::uint8_t buffer[16];
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(scanner.readPipe(2, buffer, size, 5000, 5000), kIOReturnSuccess);
    EXPECT_EQ(size, 3u);
    // The size is both input and output: the first read left 3 in it, so the full buffer size must
    // be set again.
    size = sizeof buffer;
    // No second command was sent, so nothing is queued and the 10 ms run out with no bytes read.
    EXPECT_EQ(scanner.readPipe(2, buffer, size, 10, 10), kIOUSBTransactionTimeout);
    EXPECT_EQ(size, 0u);
    for (auto& t : answers) t.join();
}

TEST(UsbLibusbHost, ListsAndWatchesWithoutDevicesPresent) {
    // On a machine without USB access the list is simply empty.
    auto host = usb::host();
    ASSERT_TRUE(host);
    for (auto& device : host->devices()) {
        std::uint32_t id = 0;
        // Devices that cannot give a location id are passed over; for the others both ways of
        // asking must agree.
        if (device->getLocationID(id) == kIOReturnSuccess) {
            EXPECT_EQ(device->properties().locationID, id);
        }
    }
    const std::uint64_t token = host->addHotplugWatch([](std::unique_ptr<Device>, bool) {});
    // A token of 0 means that the watch could not be set up, which is accepted here, and there is
    // then nothing to remove.
    if (token != 0) host->removeHotplugWatch(token);
}

}  // namespace
}  // namespace platform::usb
