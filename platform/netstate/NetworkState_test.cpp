/*
 * Checks the route parsers on literal tables, the system store on the real loopback interface, the
 * choice between installed and environment stores, and the machine name. The fixture and
 * machine-info files are written to the test temp directory. The store tests change process-wide
 * state, the installed pointer and an environment variable, and put both back before they end.
 */
#include "platform/netstate/NetworkState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/netstate/MachineName.h"

namespace platform::netstate {
namespace {

// In the IPv4 table eth1 is up but has a non-zero destination, so the eth0 row with zero
// destination, zero mask and flags 0003 is chosen.
TEST(NetworkState, DefaultRoutesNameTheirInterface) {
    const char* v4 =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth1\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    EXPECT_EQ(SystemNetworkState::defaultRouteInterfaceV4(v4), "eth0");
    // The only line is taken as the titles, leaving no rows.
    EXPECT_EQ(SystemNetworkState::defaultRouteInterfaceV4("Iface\n"), std::nullopt);
    const std::string zero(32, '0');
    // The first row is a default route on lo with flags 00200200, whose reject bit rules it out.
    // The second has flags 00450003, up and not rejected.
    const std::string v6 = zero + " 00 " + zero + " 00 " + zero +
                           " ffffffff 00000001 00000001 00200200       lo\n" + zero + " 00 " +
                           zero +
                           " 00 fe800000000000000000000000000001 00000400 00000001 "
                           "00000000 00450003     wlan0\n";
    EXPECT_EQ(SystemNetworkState::defaultRouteInterfaceV6(v6), "wlan0");
    EXPECT_EQ(SystemNetworkState::defaultRouteInterfaceV6("garbage line\n"), std::nullopt);
}

TEST(NetworkState, SystemStoreListsTheLoopbackActive) {
    // Route files that do not exist read as empty, so the global key is absent whatever routes the
    // machine has.
    SystemNetworkState store({"/nonexistent/route", "/nonexistent/ipv6_route"});
    const auto link = store.copyValue("State:/Network/Interface/lo/Link");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->find("Active")->asBoolean(), true);
    const auto v4 = store.copyValue("State:/Network/Service/lo/IPv4");
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(*v4->find("Addresses")->asArray()->front().asString(), "127.0.0.1");
    EXPECT_FALSE(store.copyValue("State:/Network/Global/IPv4").has_value());
}

TEST(NetworkState, FixtureFileAndInstalledStore) {
    EXPECT_EQ(FixtureNetworkState::fromFile("/nonexistent.plist"), nullptr);
    PlistValue keys = PlistValue::dictionary();
    PlistValue global = PlistValue::dictionary();
    global.set("PrimaryInterface", PlistValue::string("en0"));
    keys.set("State:/Network/Global/IPv4", global);
    const std::string path = ::testing::TempDir() + "/net.plist";
    ASSERT_TRUE(keys.writeFile(path, PlistFormat::Xml));
    auto fixture = FixtureNetworkState::fromFile(path);
    ASSERT_NE(fixture, nullptr);
    // The store is only borrowed, so it must be uninstalled before the local fixture goes away.
    setNetworkState(fixture.get());
    EXPECT_EQ(*networkState()
                   .copyValue("State:/Network/Global/IPv4")
                   ->find("PrimaryInterface")
                   ->asString(),
              "en0");
    EXPECT_FALSE(networkState().copyValue("State:/Network/Global/IPv6").has_value());
    // The installed store takes precedence, so it has to go before the environment is consulted.
    setNetworkState(nullptr);
    // Without an installed store, the file the environment names stands for the system.
    ::setenv(kNetworkStateFileVariable, path.c_str(), 1);
    EXPECT_TRUE(networkState().copyValue("State:/Network/Global/IPv4").has_value());
    ::unsetenv(kNetworkStateFileVariable);
}

// The last two cases, an empty value and a missing key, both fall back to the host name.
TEST(MachineName, PrettyNameElseHostName) {
    const std::string path = ::testing::TempDir() + "/machine-info";
    struct Case {
        const char* file;
        const char* expected;  // nullptr: the host name
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Ann\xe2\x80\x99s Mac\"\nCHASSIS=laptop\n", "Ann\xe2\x80\x99s Mac"},
        {"PRETTY_HOSTNAME='Lab \"2\"'\n", "Lab \"2\""},
        {"PRETTY_HOSTNAME=\n", nullptr},
        {"CHASSIS=desktop\n", nullptr},
    };
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is read back.
        std::ofstream(path) << c.file;
        EXPECT_EQ(CSCopyMachineName(path), c.expected != nullptr ? c.expected : host) << c.file;
    }
    EXPECT_EQ(CSCopyMachineName("/nonexistent"), host);
}

}  // namespace
}  // namespace platform::netstate
