// The worker thread against the callers' threads; run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "Listernak/DeviceAccess/USBTransport.h"
#include "Listernak/DeviceAccess/testing/UsbBench.h"

namespace Scanner {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint32_t kLocation = 0x01200000;

Bytes EmptyReply() { return {0, 0, 0, 0, 0, 0, 0, 0}; }

class USBWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        // This is a static switch, so it is set before the device is plugged in and before any
        // test creates a transport.
        USBServiceX::SetFirstRunLoopReadForTesting(false);
        device = bench.Plug(kLocation, 0x0A5F, 0x0042, 0x0100, script);
    }
    // An event read that waits until the device sends one, on a thread of its own.
    std::future<std::int64_t> WaitForEvent(USBTransport& transport) {
        // The lambda holds the transport by reference, so the transport must outlive the returned
        // future.
        auto result = std::async(std::launch::async, [&transport] {
            EventData event;
            return lstktest::ResultOf([&] { transport.GetEvent(event, 0); });
        });
        // Returning once the read is pending at the device means the caller's next step meets a
        // command that is really running, with no sleep to guess the timing.
        EXPECT_TRUE(device->waitForInterruptRead(10000));
        return result;
    }

    lstktest::UsbBench bench;
    std::shared_ptr<lstktest::ScriptedBulkIn> script = std::make_shared<lstktest::ScriptedBulkIn>();
    std::shared_ptr<platform::usb::testing::FakeDevice> device;
};

TEST_F(USBWorkerTest, TransportsShareOneWorkerBoundToTheFirstDevice) {
    auto other = bench.Plug(0x01300000);
    auto first = USBTransport::Create(kLocation, false);
    auto second = USBTransport::Create(0x01300000, false);  // the worker is already open
    ASSERT_TRUE(second->IsDeviceConfigured());
    first.reset();  // open, open, close: the worker stays
    // The one reply goes to the first device's script. The second transport was created with the
    // other location, yet its command must show up as a write on the first device and none on the
    // other.
    script->QueueReply(EmptyReply());
    EXPECT_EQ(lstktest::ResultOf([&] { second->TestUnitReady(); }), 0);
    EXPECT_EQ(device->writes().size(), 1u);
    EXPECT_TRUE(other->writes().empty());
    second.reset();  // the last close ends it
    EXPECT_FALSE(device->isOpen());
    USBTransportDriverCaller::Close();  // a third close does nothing
}

TEST_F(USBWorkerTest, SecondCommandWhileOneRunsIsBusyAndTheFirstGoesOn) {
    auto first = USBTransport::Create(kLocation, false);
    auto second = USBTransport::Create(kLocation, false);
    auto running = WaitForEvent(*first);
    // One reply is enough: the refused command must leave it for the last command of this test.
    script->QueueReply(EmptyReply());
    EXPECT_EQ(lstktest::ResultOf([&] { second->TestUnitReady(); }), kResultCommandBusy);
    const std::uint8_t message[8] = {0x00, 0xC0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    device->sendInterrupt(message);
    ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(running.get(), 0);
    EXPECT_EQ(lstktest::ResultOf([&] { second->TestUnitReady(); }), 0);
}

TEST_F(USBWorkerTest, UnconfiguredAndUnpluggedDevicesAreOffline) {
    {
        // Nothing is plugged in at this location. The inner block destroys the transport before
        // the next one is created, so the worker can open afresh for the real device.
        auto nowhere = USBTransport::Create(0x0F000000, false);
        EXPECT_FALSE(nowhere->IsDeviceConfigured());
        EXPECT_EQ(lstktest::ResultOf([&] { nowhere->TestUnitReady(); }), kResultDeviceOffline);
    }
    auto transport = USBTransport::Create(kLocation, false);
    ASSERT_TRUE(transport->IsDeviceConfigured());
    // Unplugging waits until a listener is registered, so that there is one to hear of the
    // removal.
    ASSERT_TRUE(device->waitForInterestListeners(1, 10000));
    bench.Host().unplug(device);
    // Up to 1000 pauses of 2 ms, about 2 seconds, let the removal reach the transport; the check
    // below then decides.
    for (int i = 0; i < 1000 && transport->IsDeviceConfigured(); ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(lstktest::ResultOf([&] { transport->TestUnitReady(); }), kResultDeviceOffline);
}

TEST_F(USBWorkerTest, CommandAfterTheWorkerEndedFailsAtOnce) {
    auto transport = USBTransport::Create(kLocation, false);
    // Opening again while a transport exists yields the worker already in use. It counts as one
    // more open, which the Close at the end of the test balances.
    auto* worker =
        dynamic_cast<USBTransportDriverCallerImplX*>(USBTransportDriverCaller::Open(kLocation));
    ASSERT_NE(worker, nullptr);
    worker->EndWorker();
    // The command runs on a thread of its own so that the 10-second limit can tell a prompt
    // failure from a wait.
    auto result = std::async(std::launch::async, [&] {
        return lstktest::ResultOf([&] { transport->TestUnitReady(); });
    });
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), kResultDeviceOffline);
    USBTransportDriverCaller::Close();
}

// An idle procedure that throws leaves the command running; the transport goes while it runs.
TEST_F(USBWorkerTest, TransportDestroyedMidCommandWaitsForTheWorker) {
    auto keeper = USBTransport::Create(kLocation, false);  // keeps the worker open
    auto doomed = USBTransport::Create(kLocation, false);
    // The exception leaves GetEvent on the calling thread while the read is still pending at the
    // device, which the next wait confirms before the transport is destroyed.
    doomed->SetIdleProc([](void*) -> bool { throw std::runtime_error("window closed"); }, nullptr);
    EventData event;
    EXPECT_THROW(doomed->GetEvent(event, 0), std::runtime_error);
    EXPECT_TRUE(device->waitForInterruptRead(10000));
    doomed.reset();
    // A result of 0 instead of busy shows that the worker has finished with the abandoned read and
    // takes commands again.
    script->QueueReply(EmptyReply());
    EXPECT_EQ(lstktest::ResultOf([&] { keeper->TestUnitReady(); }), 0);
}

}  // namespace
}  // namespace Scanner
