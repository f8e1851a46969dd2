/*
 * Drives the USB service against a fake host and checks what reaches a recording delegate. The
 * fixture installs a recording log and the fake host, then builds a service whose id pairs come
 * from the emulated model and a property list. Devices plugged before the start must arrive during
 * it, while later ones need pump() to run the loop of the test thread. Other tests call
 * getUSBDeviceInfo directly to check the pair filter and the name cut, follow the ownership of the
 * single watch, and start and stop once without the fake host.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVUSBService.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/testing/TestPaths.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/syslog/SystemLog.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/EmulatorModel.h"

namespace {

using platform::usb::DeviceProperties;
using platform::usb::testing::FakeDevice;
using platform::usb::testing::FakeHost;
using platform::usb::testing::scannerInterface;

// Stores copies, because the info passed in is a local of the service function that makes the call
// and is gone when it returns.
struct RecordingDelegate : MRVUSBServiceDelegate {
    void usbDeviceAdded(const comKorvalenNdLoomfieldScannerMRVDeviceInfo& info) override {
        added.push_back(info);
    }
    void usbDeviceRemoved(const comKorvalenNdLoomfieldScannerMRVDeviceInfo& info) override {
        removed.push_back(info);
    }
    std::vector<comKorvalenNdLoomfieldScannerMRVDeviceInfo> added;
    std::vector<comKorvalenNdLoomfieldScannerMRVDeviceInfo> removed;
};

// The emulated model's ids, from its model file.
const std::uint32_t kVendor = device_emulator::emulatedModel().vendorId;
const std::uint32_t kProduct = device_emulator::emulatedModel().productId;

// The supported pairs of the model list, as the users of the class read them: the emulated
// model, then the others of the list.
std::vector<std::vector<std::uint32_t>> modelListPairs() {
    std::vector<std::vector<std::uint32_t>> pairs = {{kVendor, kProduct}};
    auto plist = platform::PlistValue::readFile(
        mfp::testing::SourcePath("testdata/SearchDevices/DeviceMatching.plist"));
    // An unreadable list leaves only the emulated model's pair, which the size check in SetUp then
    // reports.
    if (!plist) return pairs;
    const auto* models = plist->find("Models");
    if (models == nullptr || models->asArray() == nullptr) return pairs;
    for (const auto& model : *models->asArray()) {
        const auto* vendor = model.find("VendorID");
        const auto* product = model.find("ProductID");
        if (vendor == nullptr || product == nullptr || !vendor->asString() ||
            !product->asString()) {
            continue;
        }
        // The ids are hexadecimal text: "0731" becomes 0x0731, which is 1841 in decimal.
        pairs.push_back(
            {static_cast<std::uint32_t>(std::stoul(*vendor->asString(), nullptr, 16)),
             static_cast<std::uint32_t>(std::stoul(*product->asString(), nullptr, 16))});
    }
    return pairs;
}

// The session id is derived from the location, so devices at different locations differ in both.
// Pass std::nullopt as vendorName for a device that reports none.
std::shared_ptr<FakeDevice> device(std::uint32_t vendor, std::uint32_t product,
                                   std::uint32_t location,
                                   std::optional<std::string> vendorName = "KORVALEN") {
    DeviceProperties p;
    p.idVendor = vendor;
    p.idProduct = product;
    p.locationID = location;
    p.sessionID = 1000 + location;
    p.registryName = "RK730 tq";
    p.vendorName = std::move(vendorName);
    return std::make_shared<FakeDevice>(p, std::vector{scannerInterface()});
}

// Runs this thread's loop for 20 ms so that deliveries posted by the hotplug callback get
// executed. It must be called on the thread that started the watch.
void pump() {
    platform::runloop::RunLoop::current().runInMode(platform::runloop::kDefaultMode,
                                                    std::chrono::milliseconds(20));
}

class USBServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSystemLogForTesting(&log);
        // The fake host has to be in place before a test starts the watch, since the start asks
        // for the current host at that moment.
        platform::usb::setHostForTesting(host);
        pairs = modelListPairs();
        // The emulated model plus one model from the list. The hotplug test relies on the second
        // pair being kVendor with 0x0731.
        ASSERT_EQ(pairs.size(), 2u);
        service = std::make_unique<comKorvalenNdLoomfieldScannerMRVUSBService>();
        service->setDelegateUSBService(&delegate);
        service->supportVendorProductID() = pairs;
    }
    void TearDown() override {
        // The service goes first: its destructor ends a watch the test left running. Otherwise the
        // process-wide record would still say searching, and the next test's start would return
        // without doing anything.
        service.reset();
        platform::usb::setHostForTesting(nullptr);
        platform::setSystemLogForTesting(nullptr);
    }

    platform::RecordingSystemLog log;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::vector<std::vector<std::uint32_t>> pairs;
    RecordingDelegate delegate;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVUSBService> service;
};

TEST_F(USBServiceTest, PresentDevicesAreReportedDuringStart) {
    host->plug(device(kVendor, kProduct, 0x01100000));
    host->plug(device(kVendor, 0x9999, 0x01200000));  // unsupported
    service->startSearchingUSBDevices();
    EXPECT_TRUE(comKorvalenNdLoomfieldScannerMRVUSBService::isSearching());
    // No pump() is needed, because the start itself delivers present devices on the calling
    // thread.
    ASSERT_EQ(delegate.added.size(), 1u);
    const auto& info = delegate.added[0];
    EXPECT_EQ(info.type(), comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeUSB);
    EXPECT_EQ(info.name(), "KORVALEN RK730 tq");
    EXPECT_EQ(info.usbVendorID(), kVendor);
    EXPECT_EQ(info.usbProductID(), kProduct);
    EXPECT_EQ(info.usbLocationID(), 0x01100000u);
    EXPECT_EQ(info.usbSessionID(), 1000u + 0x01100000u);
    ASSERT_FALSE(log.entries().empty());
    // The log line carries the registry name alone, without the vendor name that info.name() puts
    // in front.
    EXPECT_EQ(log.entries()[0].text, "devicename: RK730 tq");
}

TEST_F(USBServiceTest, HotplugEventsReachTheDelegateOnTheRunLoopForSupportedIdsOnly) {
    service->startSearchingUSBDevices();
    auto first = device(kVendor, kProduct, 0x01100000);
    auto second = device(kVendor, kProduct, 0x01200000);
    auto other = device(kVendor, 0x0732, 0x01300000);
    auto noVendorName = device(kVendor, 0x0731, 0x01400000, std::nullopt);
    for (auto& d : {first, second, other, noVendorName}) host->plug(d);
    EXPECT_TRUE(delegate.added.empty());  // delivered by the run loop, not by the backend
    pump();
    // Of the four devices, the one with product 0x0732 matches no pair and is filtered out; the
    // rest arrive in the order they were plugged.
    ASSERT_EQ(delegate.added.size(), 3u);
    // Two identical devices on two ports: equal names, different unique names.
    EXPECT_EQ(delegate.added[0].name(), delegate.added[1].name());
    // The number in parentheses is the location id in decimal: 0x01100000 is 17825792 and
    // 0x01200000 is 18874368.
    EXPECT_EQ(delegate.added[0].getUniqueName(), "KORVALEN RK730 tq (17825792)");
    EXPECT_EQ(delegate.added[1].getUniqueName(), "KORVALEN RK730 tq (18874368)");
    EXPECT_FALSE(delegate.added[0].isSameDevice(&delegate.added[1]));
    EXPECT_EQ(delegate.added[2].name(), "RK730 tq");

    host->unplug(other);
    host->unplug(second);
    pump();
    // The removal of the unsupported device is filtered by the same pair list as its arrival, so
    // only the removal of the second device is recorded.
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_TRUE(delegate.removed[0].isSameDevice(&delegate.added[1]));
}

// Calls getUSBDeviceInfo directly, so neither a watch nor the run loop takes part.
TEST_F(USBServiceTest, PairListEntries) {
    auto d = device(kVendor, kProduct, 0x01100000);
    platform::usb::testing::FakeHost local;
    auto client = platform::usb::testing::makeClient(d);
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint32_t>> pairs;
        bool supported;
    };
    // The third case shows that a short entry is passed over without ending the search; the
    // swapped case shows that the order inside a pair matters.
    const Case cases[] = {
        {"match", {{kVendor, kProduct}}, true},
        {"vendor only is skipped", {{kVendor}}, false},
        {"vendor only, then a match", {{kVendor}, {kVendor, kProduct}}, true},
        {"product differs", {{kVendor, 0x0731}}, false},
        {"swapped", {{kProduct, kVendor}}, false},
        {"empty list", {}, false},
    };
    for (const Case& c : cases) {
        service->supportVendorProductID() = c.pairs;
        EXPECT_EQ(service->getUSBDeviceInfo(*client).has_value(), c.supported) << c.what;
    }
    // No registry name: no record.
    DeviceProperties nameless = d->properties();
    // The ids still match here, so only the missing name can cause the refusal.
    nameless.registryName.reset();
    auto anonymous = std::make_shared<FakeDevice>(nameless, std::vector{scannerInterface()});
    service->supportVendorProductID() = {{kVendor, kProduct}};
    EXPECT_FALSE(service->getUSBDeviceInfo(*platform::usb::testing::makeClient(anonymous)));

    // Long registry names keep at most 127 bytes and never end inside a character.
    const std::string eAcute = "\xC3\xA9";
    struct NameCase {
        std::string registryName;
        std::string expected;
    };
    // In the last case the two-byte letter fills bytes 125 and 126, counted from 0, and text[127]
    // is "b", so the cut falls between characters and all 127 bytes stay.
    const NameCase names[] = {
        {std::string(130, 'a'), std::string(127, 'a')},
        {std::string(126, 'a') + eAcute + "b", std::string(126, 'a')},  // é at bytes 126-127
        {std::string(125, 'a') + eAcute + "b", std::string(125, 'a') + eAcute},
    };
    for (const NameCase& c : names) {
        DeviceProperties longName = d->properties();
        longName.registryName = c.registryName;
        // Without a vendor name, info->name() is the cut registry name and nothing else.
        longName.vendorName.reset();
        auto named = std::make_shared<FakeDevice>(longName, std::vector{scannerInterface()});
        const auto info = service->getUSBDeviceInfo(*platform::usb::testing::makeClient(named));
        ASSERT_TRUE(info.has_value());
        // The input length tells the cases apart in a failure message: 130, 129 and 128 bytes.
        EXPECT_EQ(info->name(), c.expected) << c.registryName.size();
    }
}

TEST_F(USBServiceTest, OneWatchPerProcess) {
    service->startSearchingUSBDevices();
    ASSERT_EQ(host->hotplugWatchCount(), 1u);
    {
        // A second instance neither clears nor duplicates the running watch.
        comKorvalenNdLoomfieldScannerMRVUSBService second;
        RecordingDelegate secondDelegate;
        second.setDelegateUSBService(&secondDelegate);
        second.supportVendorProductID() = pairs;
        EXPECT_TRUE(comKorvalenNdLoomfieldScannerMRVUSBService::isSearching());
        // Returns at once because a watch is running, so the first service stays the owner. When
        // the block ends, the destructor of the second instance sees another owner and leaves the
        // watch alone.
        second.startSearchingUSBDevices();
        EXPECT_EQ(host->hotplugWatchCount(), 1u);
    }
    EXPECT_TRUE(comKorvalenNdLoomfieldScannerMRVUSBService::isSearching());
    host->plug(device(kVendor, kProduct, 0x01100000));
    pump();
    // The event goes to the first service's delegate, since the callback is bound to the instance
    // that started the watch.
    EXPECT_EQ(delegate.added.size(), 1u);

    service->stopSearchingUSBDevice();
    EXPECT_FALSE(comKorvalenNdLoomfieldScannerMRVUSBService::isSearching());
    EXPECT_EQ(host->hotplugWatchCount(), 0u);
    service->stopSearchingUSBDevice();  // harmless
    // Starting again after a stop works only if the stop has reset the shared record.
    service->startSearchingUSBDevices();
    EXPECT_EQ(host->hotplugWatchCount(), 1u);
    service.reset();  // releasing the owner ends the watch
    EXPECT_EQ(host->hotplugWatchCount(), 0u);
}

// Runs outside the fixture, so no fake host is installed. The final check also holds when the
// start could not set up a watch, so the test does not depend on a usable USB backend.
TEST(USBServiceLibusb, WatchOnTheRealHostStartsAndStops) {
    comKorvalenNdLoomfieldScannerMRVUSBService service;
    RecordingDelegate delegate;
    service.setDelegateUSBService(&delegate);
    service.supportVendorProductID() = {{kVendor, kProduct}};
    service.startSearchingUSBDevices();
    pump();
    service.stopSearchingUSBDevice();
    EXPECT_FALSE(comKorvalenNdLoomfieldScannerMRVUSBService::isSearching());
}

}  // namespace
