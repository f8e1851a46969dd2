// The fax panel's Bonjour device URI resolved by the real mDNS daemon inside a private
// network: the device emulator announces itself, and the panel's address is one that
// avahi-browse reports for the same service.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "Common/testing/TestPaths.h"
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FakeFaxHost.h"
#include "platform/spawn/ChildProcess.h"
#include "tools/device-emulator/EmulatorModel.h"
#include "tools/testnet/testing/IsolatedRun.h"
#include "tools/testnet/testing/RunLoopPump.h"
#include "tools/testnet/testing/ServerProcess.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInside = "MFP_IN_TESTNET";
constexpr const char* kDeviceIPv4 = "192.0.2.2";

// "My Fax" -> "My%20Fax": every byte outside the unreserved set escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The addresses avahi-browse resolves for the service type, which only the emulator announces.
std::set<std::string> browsedAddresses(const std::string& type) {
    const auto ran =
        platform::spawn::runCapturingOutput("/usr/bin/avahi-browse", {"-rpt", type}, 20s, 1 << 20);
    std::set<std::string> addresses;
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
        if (fields.size() > 7 && fields[0] == "=") addresses.insert(fields[7]);
    }
    return addresses;
}

TEST(FaxTargetDeviceTestnet, ABonjourURIResolvesToAnAddressTheDaemonReports) {
    if (!testnet::runInside({mfp::testing::SourcePath(RUN_IN_TESTNET_PATH)}, kInside)) return;
    // The panel registers its help book in the user's library: a fresh one.
    const std::string user = ::testing::TempDir() + "/fax_testnet_user";
    ::setenv("XDG_DATA_HOME", user.c_str(), 1);
    std::string error;
    auto model = device_emulator::loadEmulatorModel(device_emulator::emulatedModelPath(), &error);
    ASSERT_TRUE(model) << error;
    testnet::ServerProcess emulator(mfp::testing::BuildPath(DEVICE_EMULATOR_PATH),
                                    {"--listen", kDeviceIPv4, "--port", "80", "--mdns", "--log",
                                     ::testing::TempDir() + "/fax_testnet_emulator.log"});
    ASSERT_TRUE(emulator.started());
    EXPECT_EQ(emulator.readLine(10s), std::string("listening on ") + kDeviceIPv4 + " port 80");
    ASSERT_EQ(emulator.readLine(10s), "announced as " + model->bonjourServiceName);

    // "_x._tcp." becomes the URI's "<name>._x._tcp.local.".
    const std::string type = model->servicesType.substr(0, model->servicesType.find("._tcp"));
    testing::FakeFaxHost host(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/fax.ppd");
    host.setDeviceURI("dnssd://" + escaped(model->bonjourServiceName) + "." + type +
                      "._tcp.local./?uuid=1");
    platform::BundleInfo bundle{"com.korvalen.nd.o.pde.tsrk730cdirectfax",
                                std::getenv("MFP_DIRECTFAX_BUNDLE")};
    DirectFaxPdeInterface panel(&host, bundle);
    ASSERT_TRUE(testnet::pumpUntil([&] { return panel.printerAddress().has_value(); }, 10s));

    // One browse may end before the daemon has resolved every entry of the service: browse
    // again until the address shows or the time is up.
    const std::string address = *panel.printerAddress();
    const std::string bare = address.substr(0, address.find('%'));
    std::set<std::string> browsed;
    EXPECT_TRUE(testnet::pumpUntil(
        [&] {
            browsed = browsedAddresses(model->servicesType);
            return browsed.count(bare) == 1;
        },
        20s))
        << address << " not among " << browsed.size() << " browsed addresses";
    std::printf("resolved %s\n", address.c_str());
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
