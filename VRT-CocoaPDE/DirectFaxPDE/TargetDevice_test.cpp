// Device URIs to targets, and the address text of resolved services.
#include "VRT-CocoaPDE/DirectFaxPDE/TargetDevice.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include "platform/bonjour/testing/BonjourDouble.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

using platform::bonjour::testing::socketAddress;

// Each row pairs a URI with its whole expected target, so name, type and domain are all compared.
// The NoTarget rows reach that result by different ways: no type before "._tcp", a malformed
// escape, an empty host, an unhandled scheme and no colon at all.
TEST(FaxTargetDevice, DeviceURIsNameAServiceAHostUsbOrNothing) {
    const std::pair<std::string, DeviceTarget> cases[] = {
        {"dnssd://My%20Fax._pdl-datastream._tcp.local./?uuid=4e5f",
         BonjourTarget{"My Fax", "_pdl-datastream._tcp.", "local."}},
        {"mdns://Office.Fax.2._ipp._tcp.local./",
         BonjourTarget{"Office.Fax.2", "_ipp._tcp.", "local."}},
        {"DNSSD://Plain._printer._tcp.local.", BonjourTarget{"Plain", "_printer._tcp.", "local."}},
        {"dnssd://NoType/", NoTarget{}},
        {"dnssd://Bad%zzName._ipp._tcp.local./", NoTarget{}},
        {"dnssd:///", NoTarget{}},
        {"IPP://192.168.0.5:631/ipp/print", HostTarget{"192.168.0.5"}},
        {"socket://[fe80::1]:9100", HostTarget{"fe80::1"}},
        {"lpd://user@printer.example/queue", HostTarget{"printer.example"}},
        {"ipp:///printers/x", NoTarget{}},
        {"usb://KORVALEN/RK730?serial=1", UsbTarget{}},
        {"file:///dev/null", NoTarget{}},
        {"no scheme", NoTarget{}},
    };
    // The URI is added to the message because a failure would not otherwise show which row it came
    // from.
    for (const auto& [uri, target] : cases) EXPECT_EQ(targetOfDeviceURI(uri), target) << uri;
}

TEST(FaxTargetDevice, ResolvedAddressesTakeTheFirstUsableOneAndTheScopeOnlyWithin45) {
    EXPECT_EQ(withScopeWithin("fe80::1", "lo", 45), "fe80::1%lo");
    const std::string longest = "fe80:1111:2222:3333:4444:5555:6666:7777";  // 39 characters
    // 39 + 1 + 6 makes 46, one over the limit, so the address comes back unchanged; the next case
    // makes exactly 45 and keeps its scope.
    EXPECT_EQ(withScopeWithin(longest, "en0123", 45), longest);
    EXPECT_EQ(withScopeWithin(longest, "en012", 45), longest + "%en012");

    char loopback[IF_NAMESIZE];
    // The name of interface 1 differs between systems, so it is asked for. The test stops here on
    // failure, since the buffer would hold no name to compare with.
    ASSERT_NE(if_indextoname(1, loopback), nullptr);
    EXPECT_EQ(addressOfResolvedService({socketAddress("fe80::1", 1)}),
              std::string("fe80::1%") + loopback);
    // The order of the list decides, not the family, and an address that is not link-local gets no
    // scope.
    EXPECT_EQ(addressOfResolvedService({socketAddress("2001:db8::5"), socketAddress("192.0.2.1")}),
              "2001:db8::5");
    // A zeroed entry has a family that is neither IPv4 nor IPv6 and must be passed over.
    EXPECT_EQ(addressOfResolvedService({sockaddr_storage{}, socketAddress("192.0.2.1")}),
              "192.0.2.1");
    EXPECT_EQ(addressOfResolvedService({}), std::nullopt);
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
