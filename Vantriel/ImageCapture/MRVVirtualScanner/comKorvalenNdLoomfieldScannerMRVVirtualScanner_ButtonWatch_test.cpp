// The scan-button watch against the device emulator on the USB double: presses reach the main
// loop once, for the pressing scanner only; busy devices drop presses; closing never hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/RecordingScanToPCController.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/testing/HeldWorkers.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/notification/DarwinNotifyCenter.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/UsbFrontEnd.h"

using namespace std::chrono_literals;
using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using Made = RecordingScanToPCFactory::Made;

namespace {

constexpr std::uint32_t kLocationA = 0x01100000;
constexpr std::uint32_t kLocationB = 0x01200000;
constexpr std::uint32_t kLocationC = 0x01300000;
const std::string kModel = device_emulator::emulatedModel().modelName;

PlistValue scannerProperties(bool supportScanToPC) {
    const PlistValue units = dict({{"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
                                   {"ICAP_UNITS", oneValue(num(0))},
                                   {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
                                   {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(11.69))}});
    return dict(
        {{"Scanners",
          array({dict({{"ModelName", str(kModel)},
                       {"Scanner Properties",
                        dict({{"supportScanToPC", PlistValue::boolean(supportScanToPC)},
                              {"deviceNativeDpiList", array({dict({{"nativedpi", num(300)}})})},
                              {"functionalUnitProperties",
                               array({dict({{"unitNumber", num(0)}, {"unitProperties", units}}),
                                      dict({{"unitNumber", num(3)},
                                            {"unitProperties", units}})})}})}})})}});
}

// One emulated USB scanner plugged into the host.
struct EmulatedDevice {
    explicit EmulatedDevice(device_emulator::EmulatorConfig config = {}) : emulator(config) {}
    device_emulator::DeviceEmulator emulator;
    device_emulator::UsbFrontEnd front{emulator};
    std::shared_ptr<platform::usb::testing::FakeDevice> device;
};

// Holds every command of a device until released, from the first one on; releases and joins
// the client thread at the end, also on a failed assertion.
class HeldClient {
public:
    explicit HeldClient(device_emulator::DeviceEmulator& emulator) : emulator_(emulator) {
        emulator_.setCommandListener([this](const device_emulator::CommandRecord&) {
            std::unique_lock lock(mutex_);
            if (released_) return;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        });
    }
    ~HeldClient() {
        release();
        emulator_.setCommandListener(nullptr);
    }
    void start(std::function<void()> work) { thread_ = std::thread(std::move(work)); }
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return held_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    device_emulator::DeviceEmulator& emulator_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class ScanButtonWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        a_.device = a_.front.attach(*usb_, kLocationA);
        b_.device = b_.front.attach(*usb_, kLocationB);
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceInfo",
            dict({{"Devices",
                   array({dict({{"ModelName", str(kModel)}, {"DeviceInfo", dict({})}})})}})));
        ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(true)));
    }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    // A watched scanner whose loop is waiting on its device.
    std::unique_ptr<VirtualScanner> watched(std::uint32_t location, EmulatedDevice& device,
                                            ScannerObjectInfo& record) {
        auto s = VirtualScanner::initUSB_WithLocationID_withModelName(location, kModel);
        if (!s) return s;
        s->setDeviceObjectInfo(&record);
        s->setScanButtonPausesForTesting(10ms, 50ms);
        EXPECT_TRUE(device.device->waitForInterruptRead(5000));
        return s;
    }
    // Presses the button and waits until the loop has marked the press as its own.
    static bool pressAndWaitForMark(EmulatedDevice& device, VirtualScanner& s) {
        device.front.pressScanButton();
        return eventually([&] { return s.bThread_ScanToPC_ReqScan(); });
    }
    static bool closedWindows(const RecordingScanToPCFactory& factory, std::size_t n) {
        const auto made = factory.made();
        return made.size() >= n && made[n - 1].closed;
    }

    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    EmulatedDevice a_;
    EmulatedDevice b_;
    platform::icahost::testing::ICAHostDouble host_;
    VantrielTestBundle bundle_;
    ScannerObjectInfo recordA_{};
    ScannerObjectInfo recordB_{};
    RecordingScanToPCFactory factory_;
};

TEST_F(ScanButtonWatchTest, PressOpensOneWindowForThePressingScannerOnly) {
    auto a = watched(kLocationA, a_, recordA_);
    auto b = watched(kLocationB, b_, recordB_);
    ASSERT_TRUE(a && b);
    bool parkedWhileOpen = false;
    factory_.duringModal = [&](const Made&) {
        // While the window is up the loop does not wait on the device.
        parkedWhileOpen = !a_.device->waitForInterruptRead(300) && a->bThread_ScanToPC_ReqScan() &&
                          a->scanBusyCommunication() && !b->bThread_ScanToPC_ReqScan();
        return true;
    };
    a_.front.pressScanButton();
    ASSERT_TRUE(runMainLoopUntil([&] { return closedWindows(factory_, 1); }, 10s));
    runMainLoopUntil([] { return false; }, 200ms);  // no second window comes

    const auto made = factory_.made();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].windowNibName, "ScanToPC");
    EXPECT_EQ(made[0].scanner, a.get());
    EXPECT_TRUE(made[0].hadEngine);
    EXPECT_TRUE(made[0].onMainThread);
    EXPECT_TRUE(made[0].modalRan);
    EXPECT_TRUE(parkedWhileOpen);
    EXPECT_FALSE(a->bThread_ScanToPC_ReqScan());
    EXPECT_FALSE(a->scanBusyCommunication());
    // The window closed: the loop waits for the next press.
    EXPECT_TRUE(a_.device->waitForInterruptRead(5000));
}

// Watch loops last as long as their scanners: they must leave every worker of the global
// queue to page jobs.
TEST_F(ScanButtonWatchTest, WatchedScannersLeaveEveryQueueWorkerFree) {
    auto a = watched(kLocationA, a_, recordA_);
    auto b = watched(kLocationB, b_, recordB_);
    ASSERT_TRUE(a && b);
    platform::dispatch::testing::HeldWorkers held(platform::dispatch::workerCount());
    EXPECT_TRUE(held.waitUntilAllStarted(5s));
}

TEST_F(ScanButtonWatchTest, PostWithoutAPressOfItsOwnOpensNothing) {
    auto a = watched(kLocationA, a_, recordA_);
    ASSERT_TRUE(a);
    namespace pn = platform::notification;
    pn::CFNotificationCenterPostNotification(pn::CFNotificationCenterGetDarwinNotifyCenter(),
                                             kScanButtonPressedNotification);
    runMainLoopUntil([] { return false; }, 300ms);
    EXPECT_TRUE(factory_.made().empty());
    EXPECT_FALSE(a->scanBusyCommunication());
}

TEST_F(ScanButtonWatchTest, PressDuringAClientScanIsDroppedAndTheNextPressWorks) {
    // The device information read at opening fails, so the client scan reads it again first:
    // the emulator then holds that scan inside its first command.
    device_emulator::EmulatorConfig config;
    std::string error;
    config.faults = *device_emulator::parseFaultScript("any sense=5,0x24,0 times=0", &error);
    EmulatedDevice c(config);
    c.device = c.front.attach(*usb_, kLocationC);
    auto s = watched(kLocationC, c, recordA_);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->deviceReadSetupInforError());
    ASSERT_TRUE(pressAndWaitForMark(c, *s));

    // A client scan takes the device before the main thread handles the press.
    {
        HeldClient client(c.emulator);
        client.start([&] {
            ICD_ScannerStartPB pb{};
            s->startScanningWithParams(&pb);
        });
        ASSERT_TRUE(client.waitUntilHeld());
        EXPECT_TRUE(s->scanBusyCommunication());
        EXPECT_TRUE(runMainLoopUntil([&] { return !s->bThread_ScanToPC_ReqScan(); }, 5s));
        EXPECT_TRUE(factory_.made().empty());
    }
    ASSERT_FALSE(s->scanBusyCommunication());

    ASSERT_TRUE(c.device->waitForInterruptRead(5000));
    c.front.pressScanButton();
    ASSERT_TRUE(runMainLoopUntil([&] { return closedWindows(factory_, 1); }, 10s));
    EXPECT_EQ(factory_.made()[0].scanner, s.get());
}

TEST_F(ScanButtonWatchTest, ButtonPressedIgnoresNoButtonAndOtherButtons) {
    auto a = watched(kLocationA, a_, recordA_);
    ASSERT_TRUE(a);
    ASSERT_TRUE(pressAndWaitForMark(a_, *a));
    a->buttonPressed(std::nullopt);
    a->buttonPressed(0x6F746872);  // 'othr'
    EXPECT_TRUE(a->bThread_ScanToPC_ReqScan());
    EXPECT_FALSE(a->scanBusyCommunication());
    EXPECT_TRUE(factory_.made().empty());
    // The press handed over meanwhile still opens its window.
    ASSERT_TRUE(runMainLoopUntil([&] { return closedWindows(factory_, 1); }, 10s));
}

// The fault: the loop blocked in the interrupt wait (no time-out) kept the close, which runs in
// the close callback, from returning.
TEST_F(ScanButtonWatchTest, CloseWithoutAPressReturnsAtOnceAndOtherScannersGoOn) {
    auto a = VirtualScanner::initUSB_WithLocationID_withModelName(kLocationA, kModel);
    ASSERT_TRUE(a);  // the real pauses: 0.5 s and 5 s
    auto b = watched(kLocationB, b_, recordB_);
    ASSERT_TRUE(b);
    ASSERT_TRUE(a_.device->waitForInterruptRead(5000));
    const auto start = std::chrono::steady_clock::now();
    a.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(a_.device->isOpen());

    b_.front.pressScanButton();
    ASSERT_TRUE(runMainLoopUntil([&] { return closedWindows(factory_, 1); }, 10s));
    EXPECT_EQ(factory_.made()[0].scanner, b.get());
}

// The fault: the scanner's lock was held through the engine's open, up to 11 pauses of 1.5 s
// while another client holds the device, so the main thread (which serves every scanner)
// stalled on its first query of that scanner. Without a watch loop, so that only the client
// outside holds the device.
TEST_F(ScanButtonWatchTest, OpenRetriesOfOneScannerStallNeitherItsQueriesNorOtherScanners) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(false)));
    auto a = VirtualScanner::initUSB_WithLocationID_withModelName(kLocationA, kModel);
    auto b = VirtualScanner::initUSB_WithLocationID_withModelName(kLocationB, kModel);
    ASSERT_TRUE(a && b);
    std::atomic<bool> heldElsewhere{true};
    a_.device->openHook = [&](bool) {
        return heldElsewhere ? platform::usb::kIOReturnExclusiveAccess
                             : platform::usb::kIOReturnSuccess;
    };
    const int attemptsBefore = a_.device->openAttempts();
    bool opened = false;
    std::thread opener([&] { opened = a->GetScanExecuteObject()->getConnectionStatus(); });
    const bool retrying =
        eventually([&] { return a_.device->openAttempts() >= attemptsBefore + 2; });

    const auto start = std::chrono::steady_clock::now();
    const bool busy = a->scanBusyCommunication();
    const bool pressed = a->bThread_ScanToPC_ReqScan();
    b.reset();
    const auto waited = std::chrono::steady_clock::now() - start;

    heldElsewhere = false;
    opener.join();
    EXPECT_TRUE(retrying);
    EXPECT_LT(waited, 500ms);
    EXPECT_FALSE(busy);
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(b_.device->isOpen());
    EXPECT_TRUE(opened);  // the next attempt after the other client let go
}

TEST_F(ScanButtonWatchTest, CloseWhileThePressIsHandedOverOpensNothing) {
    auto a = watched(kLocationA, a_, recordA_);
    ASSERT_TRUE(a);
    ASSERT_TRUE(pressAndWaitForMark(a_, *a));
    a.reset();  // the press is still queued for the main thread
    runMainLoopUntil([] { return false; }, 200ms);
    EXPECT_TRUE(factory_.made().empty());
}

TEST_F(ScanButtonWatchTest, NoWatchForNetworkScannersOrUnsupportedModels) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(false)));
    auto usb = VirtualScanner::initUSB_WithLocationID_withModelName(kLocationA, kModel);
    ASSERT_TRUE(usb);
    auto network = VirtualScanner::initNetwork_WithParameters_withModelName(
        dict({{"ipAddress", str("127.0.0.1:1")}}), kModel);
    ASSERT_TRUE(network);
    for (VirtualScanner* s : {usb.get(), network.get()}) {
        EXPECT_FALSE(s->bScanToPCNotificationObserveIsActive());
        EXPECT_FALSE(s->bThread_ScanToPC_Running());
    }
    EXPECT_FALSE(a_.device->waitForInterruptRead(300));
    // Nothing to stop.
    usb->stopReceivingButtonPressesFromDevice();
    network->stopReceivingButtonPressesFromDevice();
}

TEST_F(ScanButtonWatchTest, LastButtonPressedIsStoredAndSentToTheHost) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(false)));
    auto s = VirtualScanner::initUSB_WithLocationID_withModelName(kLocationA, kModel);
    ASSERT_TRUE(s);
    s->setLastButtonPressed(kScanButtonType);  // no device record: nothing changes
    EXPECT_EQ(s->lastButtonPressed(), 0u);
    EXPECT_TRUE(host_.notifications().empty());

    recordA_.icaObject = 42;
    s->setDeviceObjectInfo(&recordA_);
    s->setLastButtonPressed(kScanButtonType);
    EXPECT_EQ(s->lastButtonPressed(), kScanButtonType);
    const auto sent = host_.notifications();
    ASSERT_EQ(sent.size(), 1u);
    const PlistValue& d = sent[0].dictionary;
    EXPECT_EQ(*d.find(kICANotificationTypeKey)->asString(),
              kICANotificationTypeScannerButtonPressed);
    EXPECT_EQ(d.find(kICANotificationICAObjectKey)->asInteger(), 42);
    EXPECT_EQ(d.find(kICANotificationScannerButtonTypeKey)->asInteger(),
              std::int64_t{kScanButtonType});
    EXPECT_FALSE(sent[0].waited);
}

}  // namespace
