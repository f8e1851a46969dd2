// The real libusb back end against an emulated USB scanner: umockdev's test bed plays the
// device node and sysfs, and its usbdevfs requests are carried to the device emulator's USB
// front end. Discovery, the USB connection, a whole scan job and the scan-button wait run on
// libusb as they would with hardware. The test runs itself again under umockdev-wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVUSBService.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/ScanExecute/testing/MRVScanTestSupport.h"
#include "Listernak/DeviceAccess/USBTransport.h"
#include "platform/usb/testing/UmockdevScanner.h"
#include "tools/abook/AbookDevice.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"
#include "tools/testnet/testing/IsolatedRun.h"
#include "tools/testnet/testing/RunLoopPump.h"

namespace {

using namespace std::chrono_literals;
using device_emulator::DeviceEmulator;
using device_emulator::EmulatorConfig;
using platform::usb::testing::UmockdevScanner;
using testnet::pumpUntil;
using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Info = comKorvalenNdLoomfieldScannerMRVDeviceInfo;

// Handed to runInside together with the wrapper command; the tests never read this variable
// themselves.
constexpr const char* kInside = "MFP_IN_UMOCKDEV";

// ASan wants to come first among the libraries; the preload library does instead.
bool underUmockdev() {
    // getenv may return null, which a std::string must not be built from. Options already set are
    // kept and the new one is appended after a colon, and this happens before runInside so that a
    // process started from here inherits it.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
    // Each test in this file calls this first and returns when it is false, so a test body runs
    // only where the answer was true.
    return testnet::runInside({"/usr/bin/umockdev-wrapper"}, kInside);
}

// Keeps the reports in the order they came. It has no lock, so the callbacks must run on the
// test's own thread, which reads the vectors while it pumps the run loop.
struct RecordingDelegate : MRVUSBServiceDelegate {
    void usbDeviceAdded(const Info& info) override { added.push_back(info); }
    void usbDeviceRemoved(const Info& info) override { removed.push_back(info); }
    std::vector<Info> added;
    std::vector<Info> removed;
};

// The emulator behind the umockdev device; `bulkIn` may hold reads back for a test.
class EmulatedUsbScanner {
public:
    // The callbacks below capture this, so the object must stay where it was built. When create
    // fails, scanner stays null and whyNot holds the reason; callers must check scanner before
    // they use record or asked.
    explicit EmulatedUsbScanner(EmulatorConfig config = {})
        : device(std::move(config)), usb(device) {
        const auto& model = device_emulator::emulatedModel();
        platform::usb::testing::UmockdevIdentity identity;
        identity.vendorId = model.vendorId;
        identity.productId = model.productId;
        identity.manufacturer = model.usbVendorName;
        identity.product = model.usbProductName;
        platform::usb::testing::UsbWire wire;
        wire.bulkOut = [this](std::span<const std::uint8_t> data) { usb.bulkOut(data); };
        wire.bulkIn = [this](std::uint32_t requested, std::vector<std::uint8_t>& out) {
            // A held read is answered as a timeout and never reaches the emulator's front end, so
            // the emulator does not lose the data it has ready.
            if (holdBulkIn && holdBulkIn()) return platform::usb::kIOUSBTransactionTimeout;
            return usb.bulkIn(requested, out);
        };
        scanner = UmockdevScanner::create(identity, std::move(wire), &whyNot);
        if (!scanner) return;
        // The sink is set before the device is plugged in, so no host can be waiting on it while
        // button messages have nowhere to go.
        usb.setInterruptSink(
            [this](std::span<const std::uint8_t> message) { scanner->sendInterrupt(message); });
        scanner->plug();
    }

    _MRVDeviceInfor record() const {
        // The braces zero the whole record; only the type and the location id are filled in to
        // pick out the device.
        _MRVDeviceInfor r{};
        r.type = kMRVDeviceTypeUSB;
        r.usbLocationID = scanner->locationID();
        return r;
    }
    ::testing::AssertionResult asked(const std::string& request) const {
        // Works on its own copy of the log and compares whole lines, so "bulk-in 512" is not
        // satisfied by "bulk-in 5120". A failure prints the full log.
        const auto log = scanner->requests();
        if (std::find(log.begin(), log.end(), request) != log.end()) {
            return ::testing::AssertionSuccess();
        }
        std::string all;
        for (const auto& line : log) all += line + "; ";
        return ::testing::AssertionFailure() << "no \"" << request << "\" in: " << all;
    }

    DeviceEmulator device;
    // Built from device and so declared after it. Members are destroyed in reverse order, which
    // ends scanner before the hold function and the front end that its callbacks use.
    device_emulator::UsbFrontEnd usb;
    std::function<bool()> holdBulkIn;
    std::unique_ptr<UmockdevScanner> scanner;
    std::string whyNot;
};

// A macro, so that the object is built in place in the test's scope and lives until the test ends.
// Without further arguments the emulator gets its default configuration.
#define START_EMULATED_SCANNER(name, ...) \
    EmulatedUsbScanner name{__VA_ARGS__}; \
    if (!name.scanner) TESTNET_REFUSE(name.whyNot)

TEST(LibusbUmockdev, DiscoveryHearsThePresentDeviceItsRemovalAndItsReturn) {
    if (!underUmockdev()) return;
    START_EMULATED_SCANNER(bench);
    const auto& model = device_emulator::emulatedModel();
    RecordingDelegate delegate;
    comKorvalenNdLoomfieldScannerMRVUSBService service;
    service.setDelegateUSBService(&delegate);
    // The delegate and the wanted vendor and product pair must be set before the search starts:
    // the device already present is expected in the list as soon as the start call returns, with
    // no pumping in between.
    service.supportVendorProductID() = {{model.vendorId, model.productId}};

    service.startSearchingUSBDevices();
    ASSERT_EQ(delegate.added.size(), 1u);
    EXPECT_EQ(delegate.added[0].name(), model.usbVendorName + " " + model.usbProductName);
    EXPECT_EQ(delegate.added[0].usbVendorID(), model.vendorId);
    EXPECT_EQ(delegate.added[0].usbProductID(), model.productId);
    EXPECT_EQ(delegate.added[0].usbLocationID(), 0x01200000u);  // bus 1, port 2

    bench.scanner->unplug();
    // Removal and return arrive later through the run loop, so the test pumps it until the report
    // is there or 5 seconds have passed.
    ASSERT_TRUE(pumpUntil([&] { return !delegate.removed.empty(); }, 5s));
    // The device is already gone here, so its location and name must come from what was known
    // while it was attached.
    EXPECT_EQ(delegate.removed[0].usbLocationID(), 0x01200000u);
    EXPECT_EQ(delegate.removed[0].name(), delegate.added[0].name());

    bench.scanner->plug();
    // The list keeps the first arrival, so the return is the second entry.
    ASSERT_TRUE(pumpUntil([&] { return delegate.added.size() == 2; }, 5s));
    EXPECT_NE(delegate.added[1].usbSessionID(), std::nullopt);
    service.stopSearchingUSBDevice();
}

TEST(LibusbUmockdev, ScansAPageAndHearsTheScanButton) {
    if (!underUmockdev()) return;
    START_EMULATED_SCANNER(bench);
    {
        // The inner block ends the engine's life before the checks that the device is no longer
        // reserved and that interface 1 was released.
        Engine engine(bench.record());
        mrv_scan_test::RecordingUI ui;
        ui.bandSize = 0x10000;  // Reads of 64 KiB: 512 bytes first, then the rest in one read
        ASSERT_EQ(engine.doScan_withDelegateUI(mrv_scan_test::scanRequest(0x02, 0, 640, 200), &ui),
                  0);
        const auto pages = ui.pages();
        ASSERT_EQ(pages.size(), 1u);
        // The expected page comes from the emulator's own image source at the requested 640 by
        // 200, so the whole page is compared and not just its size.
        EXPECT_EQ(pages[0], device_emulator::ImageSource().render({640, 200, 1, 0, 0, false}, 1));
    }
    EXPECT_FALSE(bench.device.reserved());
    // Both interfaces claimed; the header and the body in separate writes; 512-byte reads, then
    // the 65032 missing bytes of a 64 KiB Read in one read, which libusb submits in 16 KiB URBs.
    EXPECT_TRUE(bench.asked("claim 0"));
    EXPECT_TRUE(bench.asked("claim 1"));
    EXPECT_TRUE(bench.asked("bulk-out 8"));
    EXPECT_TRUE(bench.asked("bulk-in 512"));
    EXPECT_TRUE(bench.asked("bulk-in 16384"));
    // The last piece of the long read: 65536 + 8 - 512 = 65032 bytes are three full URBs of 16384
    // and a remainder of 15880, so the line looked for is "bulk-in 15880".
    EXPECT_TRUE(bench.asked("bulk-in " + std::to_string((0x10000 + 8 - 512) % 16384)));
    EXPECT_TRUE(bench.asked("release 1"));

    Engine waiter(bench.record());
    // The wait occupies this thread, so the press has to come from another one. The 300 ms let the
    // wait begin first.
    std::thread press([&] {
        std::this_thread::sleep_for(300ms);
        bench.usb.pressScanButton();
    });
    EXPECT_TRUE(waiter.GetInterruptEventScanToPC());
    press.join();
    EXPECT_TRUE(bench.asked("interrupt-in 8"));
}

TEST(LibusbUmockdev, UnplugMidScanEndsTheJobWithoutHanging) {
    if (!underUmockdev()) return;
    START_EMULATED_SCANNER(bench);
    // The first read of page data stays unanswered; the device goes away meanwhile.
    std::mutex mutex;
    std::condition_variable held;
    bool holding = false;
    // Reads pass until the newest command is a Read, so the job gets through its setup first. The
    // empty check must precede back(). The flag is set under the mutex because the unplug thread
    // waits on it.
    bench.holdBulkIn = [&] {
        const auto commands = bench.device.commands();
        if (commands.empty() || commands.back().name != "Read") return false;
        std::lock_guard lock(mutex);
        holding = true;
        held.notify_all();
        return true;
    };
    std::thread unplug([&] {
        std::unique_lock lock(mutex);
        // The predicate also catches a hold that happened before this wait began. If no read is
        // held within 20 seconds the device stays plugged in, the thread still ends, and the check
        // of holding below fails.
        if (held.wait_for(lock, 20s, [&] { return holding; })) bench.scanner->unplug();
    });
    Engine engine(bench.record());
    mrv_scan_test::RecordingUI ui;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.doScan_withDelegateUI(mrv_scan_test::scanRequest(0x02, 0), &ui), 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    unplug.join();
    EXPECT_TRUE(holding);
    // Fails only when a page was delivered and the last piece is marked finished, which would pass
    // off a broken job as a complete one.
    EXPECT_TRUE(ui.pages().empty() || ui.pieces.empty() || !ui.pieces.back().finish);
}

// abook dump over real libusb: both read roads print the fixture script's listing.
TEST(LibusbUmockdev, AddressBookDumpPrintsTheDeviceBook) {
    if (!underUmockdev()) return;
    // The process id keeps runs that share a temporary directory apart.
    const std::string work = ::testing::TempDir() + "/abook_usb." + std::to_string(::getpid());
    std::filesystem::create_directories(work);
    const char* source = std::getenv("MFP_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string fixtures = std::string(source) + "/testdata/abook/";
    // The emulator saves its book after changes: it gets a copy.
    std::filesystem::copy_file(fixtures + "book.bin", work + "/book.bin",
                               std::filesystem::copy_options::overwrite_existing);
    std::ifstream expectedFile(fixtures + "book.listing");
    std::stringstream expected;
    expected << expectedFile.rdbuf();
    // A fixture that cannot be opened reads as empty, and a dump that prints nothing would then
    // count as correct.
    ASSERT_FALSE(expected.str().empty());

    EmulatorConfig config;
    config.abookFile = work + "/book.bin";
    START_EMULATED_SCANNER(bench, config);
    char location[16];
    // Gives ten characters, such as 0x01200000, which with the terminator fit the 16 bytes.
    std::snprintf(location, sizeof location, "0x%08x", bench.scanner->locationID());
    for (const char* road : {"--bulk", "--entries"}) {
        ::testing::internal::CaptureStdout();
        // The status is stored first, so that the capture is ended before any check can report.
        const int status = runDump({"--usb", location, road});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected.str()) << road;
        EXPECT_EQ(status, 0) << road;
    }
    EXPECT_TRUE(bench.asked("claim 1"));
    std::filesystem::remove_all(work);
}

// The interface library's USB transport on libusb: Inquiry in five phases, and a read that the
// device leaves unanswered ended from the waiting thread (the transfer is cancelled).
TEST(LibusbUmockdev, InterfaceLibraryTransportRunsInquiryAndAbortsWaitingReads) {
    if (!underUmockdev()) return;
    EmulatorConfig config;
    // 88 bytes of data and the 8-byte header make up the single read of 96 bytes checked below.
    config.inquiryLength = 88;
    START_EMULATED_SCANNER(bench, config);
    auto transport = Scanner::USBTransport::Create(bench.scanner->locationID(), false);
    ASSERT_TRUE(transport->IsDeviceConfigured());
    Scanner::InquiryData inquiry;
    ASSERT_NO_THROW(transport->Inquiry(inquiry));
    EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
    EXPECT_STREQ(inquiry.productRevision, "1.00");
    EXPECT_TRUE(bench.asked("bulk-out 8"));
    EXPECT_TRUE(bench.asked("bulk-in 96"));

    // Turns the transport's exceptions into plain codes that can be compared: 0 when the command
    // returns, else the code carried. Exceptions of other types pass through and fail the test.
    auto resultOf = [](const std::function<void()>& command) -> std::int64_t {
        try {
            command();
            return 0;
        } catch (const MacUtilities::ErrorCodeException& e) {
            return e.GetErrorCode();
        }
    };
    // With every bulk read held, TestUnitReady can get no answer and has to end through its own
    // timeout.
    bench.holdBulkIn = [] { return true; };
    transport->SetTimeout(1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(resultOf([&] { transport->TestUnitReady(); }), Scanner::kResultCommandAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    bench.holdBulkIn = nullptr;

    Scanner::EventData event;
    // No button has been pressed yet, so this read may well end in an error; its result is dropped
    // on purpose.
    resultOf([&] { transport->GetEvent(event, 1); });  // the process's first event read
    std::thread press([&] {
        std::this_thread::sleep_for(300ms);
        bench.usb.pressScanButton();
    });
    // This wait has to outlast the 300 ms before the press; 0 means that GetEvent returned without
    // throwing.
    EXPECT_EQ(resultOf([&] { transport->GetEvent(event, 10); }), 0);
    press.join();
    EXPECT_EQ(event.code, 1u);
    EXPECT_TRUE(bench.asked("interrupt-in 8"));
}

}  // namespace
