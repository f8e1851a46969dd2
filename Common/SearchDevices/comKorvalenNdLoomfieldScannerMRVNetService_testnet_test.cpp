// Discovery and scan against the real mDNS daemon, inside a private network: the device
// emulator announces itself on the device side of a veth pair, the Bonjour discovery finds it,
// and scan-to-file scans a page from the discovered IPv4 and IPv6 link-local addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVNetService.h"
#include "Common/testing/TestPaths.h"
#include "platform/spawn/ChildProcess.h"
#include "tools/device-emulator/EmulatorModel.h"
#include "tools/testnet/testing/IsolatedRun.h"
#include "tools/testnet/testing/RunLoopPump.h"
#include "tools/testnet/testing/ServerProcess.h"

namespace {

using namespace std::chrono_literals;
using testnet::pumpUntil;
using Info = comKorvalenNdLoomfieldScannerMRVDeviceInfo;

constexpr const char* kInside = "MFP_IN_TESTNET";
// The emulator listens on this interface's link-local address as well as on kDeviceIPv4.
constexpr const char* kDeviceSide = "mfp-dev";
constexpr const char* kDeviceIPv4 = "192.0.2.2";

// Each test calls this first and returns on false, before it starts a process or a search. SetUp
// has already run by then.
bool inTestnet() {
    return testnet::runInside({mfp::testing::SourcePath(RUN_IN_TESTNET_PATH)}, kInside);
}

struct RecordingDelegate : MRVNetServiceDelegate {
    void findNetDevice(const Info& info) override { found.push_back(info); }
    void removedNetDevice(const Info& info) override { removed.push_back(info); }
    std::vector<Info> found;
    std::vector<Info> removed;
};

// The link-local address of an interface with its zone, "fe80::...%name".
std::string linkLocalOf(const std::string& name) {
    // On success the list belongs to the caller, so the loop ends through its condition instead of
    // returning, and the list is freed on every path after it.
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string text;
    for (const ifaddrs* i = list; i != nullptr && text.empty(); i = i->ifa_next) {
        // An interface entry may have no address at all, so the pointer is tested before the
        // family is read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET6 || name != i->ifa_name) {
            continue;
        }
        const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
        if (!IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr)) continue;
        char buffer[INET6_ADDRSTRLEN];
        if (::inet_ntop(AF_INET6, &a->sin6_addr, buffer, sizeof buffer) != nullptr) {
            // inet_ntop does not write the zone, so the interface name is added by hand.
            text = std::string(buffer) + "%" + name;
        }
    }
    ::freeifaddrs(list);
    // Empty when the interface is missing or has no link-local address; the caller must check.
    return text;
}

std::string readAll(const std::string& path) {
    // Binary mode keeps the bytes exact. A file that cannot be opened reads as "", which cannot
    // equal a served page.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A colour page of noise in the form scan-to-file writes (P6 header, raw rows).
std::string writePage(const std::string& path, unsigned width, unsigned height) {
    std::string page = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // The fixed seed gives the same page on each run.
    std::mt19937 random(17);
    // Three bytes per pixel, so 800 x 200 gives 480000. Starting from std::size_t keeps the
    // product out of unsigned arithmetic.
    for (std::size_t i = 0; i < std::size_t{width} * height * 3; ++i) {
        page.push_back(static_cast<char>(random() & 0xFF));
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // emulator is started.
    std::ofstream(path, std::ios::binary) << page;
    return page;
}

// scan-to-file from an address as discovery gave it: 8 x 2 inches at 100 dpi, raw colour.
platform::spawn::CaptureResult scanFrom(const std::string& address, const std::string& output) {
    // 8 x 2 inches at 100 dpi make 800 x 200 pixels, the size of the served page; both must change
    // together for the byte comparison to hold.
    return platform::spawn::runCapturingOutput(
        mfp::testing::BuildPath(SCAN_TO_FILE_PATH),
        {"--address", address, "--output", output, "--size", "8x2", "--resolution", "100"}, 60s,
        1 << 16);
}

class NetServiceTestnet : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto loaded =
            device_emulator::loadEmulatorModel(device_emulator::emulatedModelPath(), &error);
        ASSERT_TRUE(loaded) << error;
        // The service type, domain and supported products come from the same model as the expected
        // name and TXT values.
        model = std::move(*loaded);
        service.setDelegateNetService(&delegate);
        service.supportProducts() = model.supportProducts;
    }
    // Does nothing if the test returned before starting a search.
    void TearDown() override { service.stopSearchingNetDevice(); }

    // Kept out of SetUp so that each test can have its announcement running first.
    void startSearching() {
        service.startSearchingNetDeviceForServicesType_inDomain(model.servicesType, model.inDomain);
    }

    device_emulator::EmulatorModel model;
    RecordingDelegate delegate;
    comKorvalenNdLoomfieldScannerMRVNetService service;
    const std::string dir = ::testing::TempDir();
};

TEST_F(NetServiceTestnet, FindsTheEmulatorScansFromBothAddressesAndSeesItGo) {
    if (!inTestnet()) return;
    const std::string linkLocal = linkLocalOf(kDeviceSide);
    if (linkLocal.empty()) TESTNET_REFUSE("no IPv6 link-local address on mfp-dev");
    const std::string served = writePage(dir + "/testnet_served.ppm", 800, 200);

    auto emulator = std::make_unique<testnet::ServerProcess>(
        mfp::testing::BuildPath(DEVICE_EMULATOR_PATH),
        std::vector<std::string>{"--listen", kDeviceIPv4, "--listen", linkLocal, "--port", "80",
                                 "--mdns", "--image", dir + "/testnet_served.ppm", "--log",
                                 dir + "/testnet_emulator.log"});
    // Stop here if the process did not start, because the lines read next come from its output.
    ASSERT_TRUE(emulator->started());
    EXPECT_EQ(emulator->readLine(10s), std::string("listening on ") + kDeviceIPv4 + " port 80");
    EXPECT_EQ(emulator->readLine(10s), "listening on " + linkLocal + " port 80");
    // Waiting for this line means the service is already announced when the search begins.
    const auto announced = emulator->readLine(10s);
    ASSERT_EQ(announced, "announced as " + model.bonjourServiceName);

    startSearching();
    ASSERT_TRUE(pumpUntil([&] { return !delegate.found.empty(); }, 10s));
    // The service shows up once per interface and protocol; the delegate hears it once.
    pumpUntil([] { return false; }, 1500ms);
    ASSERT_EQ(delegate.found.size(), 1u);
    const Info& device = delegate.found[0];
    EXPECT_EQ(device.type(), Info::kTypeNetwork);
    EXPECT_EQ(device.name(), model.bonjourServiceName);
    EXPECT_EQ(device.modelName(), model.bonjourTxt.at("usb_MDL"));
    // The advertised brackets have been stripped by productName().
    EXPECT_EQ(device.bounjourProductName(), "Tessaline RK730 tq");
    ASSERT_EQ(device.ipv4(), kDeviceIPv4);
    // Asserted because the text is dereferenced below.
    ASSERT_TRUE(device.ipv6().has_value());
    EXPECT_TRUE(device.ipv6()->starts_with("fe80::")) << *device.ipv6();
    // Any interface name starting with "mfp-" is accepted as the zone.
    EXPECT_NE(device.ipv6()->find("%mfp-"), std::string::npos) << *device.ipv6();
    EXPECT_TRUE(service.resolving().empty());
    std::printf("discovered %s and %s\n", device.ipv4()->c_str(), device.ipv6()->c_str());

    // The addresses go to the scan exactly as discovered, zone included.
    for (const std::string& address : {*device.ipv4(), *device.ipv6()}) {
        SCOPED_TRACE(address);
        const std::string output = dir + "/testnet_scanned.ppm";
        // Without this, the page left by the first address could make a scan from the second look
        // successful.
        std::filesystem::remove(output);
        const auto scan = scanFrom(address, output);
        ASSERT_EQ(scan.exitStatus, 0) << scan.output;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary pages.
        EXPECT_TRUE(readAll(output) == served) << "the scanned page differs from the served one";
    }

    // The emulator withdraws its service as it stops.
    EXPECT_EQ(emulator->stop(), 0);
    // The search is still running, so the withdrawal arrives as a removal event.
    ASSERT_TRUE(pumpUntil([&] { return !delegate.removed.empty(); }, 10s));
    EXPECT_EQ(delegate.removed[0].name(), model.bonjourServiceName);
    // Still one: the removal must not cause another find.
    EXPECT_EQ(delegate.found.size(), 1u);
}

TEST_F(NetServiceTestnet, ServiceWithoutAddressEndsAtTheResolveTimeOut) {
    // The announced product is a supported one, so an empty found list at the end is due to the
    // failed resolve and not to the filter.
    if (!inTestnet()) return;
    // The service names a host that has no address record: resolution never completes.
    testnet::ServerProcess announcer(
        "/usr/bin/avahi-publish",
        {"-s", "-H", "mfp-nowhere.local", "Unreachable RK730 tq", model.servicesType, "80",
         "product=(" + model.supportProducts.front() + ")"});
    ASSERT_TRUE(announcer.started());

    startSearching();
    // An entry in the list shows that the service was found and its resolve has begun.
    ASSERT_TRUE(pumpUntil([&] { return !service.resolving().empty(); }, 10s));
    const auto foundAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return service.resolving().empty(); }, 10s));
    const auto waited = std::chrono::steady_clock::now() - foundAt;
    // The resolve timeout is 3 seconds. The clock starts slightly after the resolve does, so a
    // little less can be measured, and the upper bound leaves room for the run loop.
    EXPECT_GE(waited, 2500ms);
    EXPECT_LE(waited, 4500ms);
    EXPECT_TRUE(delegate.found.empty());
}

}  // namespace
