/*
 * Checks how a device is found, opened, watched and let go, using simulated devices and a bench
 * clock that records the sleeps asked of it. The helpers run one configuration to its end and hand
 * back the access object, whose status is the outcome. Tests of device messages first wait for the
 * listener, then poll, because the messages are handled on another thread.
 */
#include "Listernak/DeviceAccess/USBAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Listernak/DeviceAccess/testing/UsbBench.h"

namespace Scanner {
namespace {

using platform::usb::PipeProperties;
using platform::usb::testing::FakeInterfaceSpec;

constexpr std::uint32_t kLocation = 0x01200000;

std::unique_ptr<USBAccessX> ConfigureAt(std::uint32_t location) {
    auto access = std::make_unique<USBAccessX>(nullptr, nullptr);
    USBAccessX::ConfiguratorWithLocationID configurator(*access, location);
    configurator.DoConfiguration();
    return access;
}

// The configurator only refers to ids, so the list has to live until DoConfiguration returns; a
// braced temporary at the call does.
std::unique_ptr<USBAccessX> ConfigureFor(const std::vector<USBDeviceID>& ids) {
    auto access = std::make_unique<USBAccessX>(nullptr, nullptr);
    USBAccessX::ConfiguratorWithDeviceID configurator(*access, ids);
    configurator.DoConfiguration();
    return access;
}

// Polls up to 1000 times at 2 ms, about two seconds, then reads the status once more so that a
// change during the last sleep still counts.
bool WaitForStatus(const USBAccess& access, std::int32_t status) {
    for (int i = 0; i < 1000 && access.GetStatus() != status; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return access.GetStatus() == status;
}

class USBAccessTest : public testing::Test {
protected:
    lstktest::UsbBench bench;
};

TEST_F(USBAccessTest, DeviceIDEntriesMatchWithOrWithoutTheReleaseNumber) {
    auto device = bench.Plug(kLocation, 0x0A5F, 0x0042, 0x0100);
    struct Case {
        std::uint16_t release;
        std::int32_t status;
    };
    // The device is plugged with release 0x0100: kAny and the equal value match, while 0x0200
    // matches nothing and ends as failed.
    const Case cases[] = {{USBDeviceID::kAny, USBAccess::kConfigured},
                          {0x0100, USBAccess::kConfigured},
                          {0x0200, USBAccess::kConfigurationFailed}};
    for (const Case& c : cases) {
        USBDeviceID id;
        id.vendorID = 0x0A5F;
        id.productID = 0x0042;
        id.releaseNumber = c.release;
        auto access = ConfigureFor({id});
        EXPECT_EQ(access->GetStatus(), c.status) << std::hex << c.release;
    }
    EXPECT_FALSE(device->isOpen());  // every access object let it go
}

TEST_F(USBAccessTest, ConfiguresTheFirstOfTwoMatchingDevicesAndClearsItsBulkPipes) {
    auto first = bench.Plug(0x01100000);
    auto second = bench.Plug(0x01200000);
    USBDeviceID id;
    id.vendorID = 0x0A5F;
    id.productID = 0x0042;
    auto access = ConfigureFor({id});
    ASSERT_EQ(access->GetStatus(), USBAccess::kConfigured);
    EXPECT_EQ(access->DeviceX()->GetLocationID(), 0x01100000u);
    EXPECT_TRUE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
    EXPECT_EQ(first->currentConfiguration(), 1);
    EXPECT_TRUE(first->interfaceIsOpen(1));  // the scanner interface, not the printer's
    // Bulk-in is handled before bulk-out, and each pipe is reset before its halt is cleared; the
    // control and interrupt pipes do not appear in the log.
    EXPECT_EQ(first->pipeLog(), (std::vector<std::string>{"reset 0x82", "clear-halt 0x82",
                                                          "reset 0x01", "clear-halt 0x01"}));
}

TEST_F(USBAccessTest, TakesTheFirstOfTwoBulkInEndpoints) {
    FakeInterfaceSpec spec;
    // Endpoint 4 is a second bulk-in pipe listed after endpoint 2; Setup keeps the first it meets
    // and drops the later one.
    spec.pipes = {PipeProperties{platform::usb::kUSBOut, 1, platform::usb::kUSBBulk, 512, 0},
                  PipeProperties{platform::usb::kUSBIn, 2, platform::usb::kUSBBulk, 512, 0},
                  PipeProperties{platform::usb::kUSBIn, 4, platform::usb::kUSBBulk, 64, 0},
                  PipeProperties{platform::usb::kUSBIn, 3, platform::usb::kUSBInterrupt, 8, 10}};
    bench.PlugWith(kLocation, {spec});
    auto access = ConfigureAt(kLocation);
    ASSERT_EQ(access->GetStatus(), USBAccess::kConfigured);
    EXPECT_EQ(access->BulkInPipe()->GetEndpointNumber(), 2);
    EXPECT_EQ(access->BulkOutPipe()->GetEndpointNumber(), 1);
    EXPECT_EQ(access->InterruptPipe()->GetEndpointNumber(), 3);
}

TEST_F(USBAccessTest, FailsWithoutInterruptEndpointOrDeviceAfterTheWait) {
    FakeInterfaceSpec bulkOnly = platform::usb::testing::printerInterface();
    auto device = bench.PlugWith(kLocation, {bulkOnly});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConfigureAt(kLocation)->GetStatus(), USBAccess::kConfigurationFailed);
    // The 10 seconds, a hundred times faster.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_FALSE(device->isOpen());
    // No device is plugged in at this location, so the same status comes without any interface
    // being examined.
    EXPECT_EQ(ConfigureAt(0x0F000000)->GetStatus(), USBAccess::kConfigurationFailed);
}

TEST_F(USBAccessTest, ExclusiveOnEveryTryGivesGrabbedByOthers) {
    auto device = bench.Plug(kLocation);
    device->openHook = [](bool) { return platform::usb::kIOReturnExclusiveAccess; };
    bench.Clock().ClearSleeps();
    EXPECT_EQ(ConfigureAt(kLocation)->GetStatus(), USBAccess::kGrabbedByOthers);
    EXPECT_EQ(device->openAttempts(), 10);
    const auto sleeps = bench.Clock().Sleeps();
    // Ten refused opens have nine gaps between them, hence nine sleeps of one second.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000000u), 9);
}

TEST_F(USBAccessTest, ReopenGuardWaitsThreeSecondsOn64BitTicks) {
    bench.Plug(kLocation);
    // Now, and near the top of a 32-bit counter, where the guard's deadline would wrap.
    for (std::uint64_t base : {std::uint64_t{0}, std::uint64_t{0xFFFFFF80}}) {
        // 0xFFFFFF80 lies 128 ticks below 2^32, so adding the 180 guard ticks passes it by 52; a
        // 32-bit deadline would become 52 and the wait would be skipped.
        if (base != 0 && !bench.Clock().SetTickCount(base)) continue;  // already past
        // Destroying this object stamps the deadline that the next constructor meets.
        ConfigureAt(kLocation).reset();
        bench.Clock().ClearSleeps();
        auto next = std::make_unique<USBAccessX>(nullptr, nullptr);
        const auto sleeps = bench.Clock().Sleeps();
        ASSERT_FALSE(sleeps.empty()) << base;
        EXPECT_LE(sleeps.front(), 3000000u) << base;
        // A full guard is 3,000,000 microseconds; the lower bound leaves room for up to 29 ticks
        // passing between the two objects.
        EXPECT_GT(sleeps.front(), 2500000u) << base;
    }
}

TEST_F(USBAccessTest, UnplugWhileConfiguredGivesNotConfigured) {
    auto device = bench.Plug(kLocation);
    auto access = ConfigureAt(kLocation);
    ASSERT_EQ(access->GetStatus(), USBAccess::kConfigured);
    // Without a registered listener the unplug message could pass unheard and the status would
    // stay configured.
    ASSERT_TRUE(device->waitForInterestListeners(1, 10000));
    bench.Host().unplug(device);
    EXPECT_TRUE(WaitForStatus(*access, USBAccess::kNotConfigured));
}

TEST_F(USBAccessTest, AttemptingOpenAbortsOnlyWhenReleasable) {
    auto device = bench.Plug(kLocation);
    auto access = ConfigureAt(kLocation);
    ASSERT_EQ(access->GetStatus(), USBAccess::kConfigured);
    ASSERT_TRUE(device->waitForInterestListeners(1, 10000));
    std::atomic<int> aborts{0};
    access->SetAbortProc([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &aborts);

    auto other = platform::usb::testing::makeClient(device);
    access->SetReleasable(true);
    // The access object holds the device, so the other client is refused, yet each attempt still
    // sends the holder a message.
    EXPECT_EQ(other->open(), platform::usb::kIOReturnExclusiveAccess);
    EXPECT_EQ(other->open(), platform::usb::kIOReturnExclusiveAccess);
    for (int i = 0; i < 1000 && aborts < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(aborts, 2);  // once per message
    access->SetReleasable(false);
    EXPECT_EQ(other->open(), platform::usb::kIOReturnExclusiveAccess);
    // A call that should not come cannot be waited for, so this leaves 50 ms for one to show up
    // before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(aborts, 2);
    EXPECT_EQ(access->GetStatus(), USBAccess::kConfigured);
}

}  // namespace
}  // namespace Scanner
