/*
 * Pins down the naming, address text and matching rules of the device record. Two small builders
 * make USB and network records, and the tests read the results of getUniqueName(), ipString() and
 * isSameDevice() on them. The matching rules run from a table, where each row compares two records
 * in one direction.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVDeviceInfo.h"

#include <gtest/gtest.h>

namespace {

using Info = comKorvalenNdLoomfieldScannerMRVDeviceInfo;

// A null name leaves the property unset, which differs from an empty name. Vendor and product have
// defaults so that a row can vary a single id.
Info usb(const char* name, std::optional<std::uint32_t> location,
         std::optional<std::uint32_t> vendor = 0x1A2B,
         std::optional<std::uint32_t> product = 0x0730) {
    Info info;
    info.setType(Info::kTypeUSB);
    if (name != nullptr) info.setName(std::string(name));
    info.setUsbLocationID(location);
    info.setUsbVendorID(vendor);
    info.setUsbProductID(product);
    return info;
}

Info net(const char* name) {
    Info info;
    info.setType(Info::kTypeNetwork);
    if (name != nullptr) info.setName(std::string(name));
    return info;
}

TEST(DeviceInfo, UniqueName) {
    EXPECT_EQ(usb("Scanner", 300).getUniqueName(), "Scanner (300)");
    // The largest 32-bit location must print as unsigned; a signed conversion would give -1.
    EXPECT_EQ(usb("Scanner", 0xFFFFFFFFu).getUniqueName(), "Scanner (4294967295)");
    EXPECT_EQ(usb("Scanner", std::nullopt).getUniqueName(), "Scanner");
    // Without a name there is nothing to qualify, so the location alone yields no unique name.
    EXPECT_EQ(usb(nullptr, 300).getUniqueName(), std::nullopt);
    EXPECT_EQ(net("Scanner").getUniqueName(), "Scanner");
    Info blank;
    EXPECT_EQ(blank.getUniqueName(), std::nullopt);
    EXPECT_EQ(blank.type(), 0);
}

TEST(DeviceInfo, IpString) {
    Info info = net("n");
    EXPECT_EQ(info.ipString(), "");
    info.setIpv6(std::string("fe80::1%en0"));
    EXPECT_EQ(info.ipString(), "ip6_fe80::1%en0");
    // An IPv4 text that is set but empty counts as absent, so the IPv6 text is still chosen.
    info.setIpv4(std::string(""));
    EXPECT_EQ(info.ipString(), "ip6_fe80::1%en0");
    info.setIpv4(std::string("192.0.2.1"));
    EXPECT_EQ(info.ipString(), "ip4_192.0.2.1");
}

TEST(DeviceInfo, IsSameDevice) {
    struct Case {
        const char* what;
        Info self;
        Info other;
        bool same;
    };
    // It has a name, so the false result in the last row comes from the type and not from a
    // missing name.
    Info untyped;
    untyped.setName(std::string("Scanner"));
    const Case cases[] = {
        {"usb same port", usb("Scanner", 300), usb("Scanner", 300), true},
        {"usb other port", usb("Scanner", 300), usb("Scanner", 301), false},
        {"usb other product", usb("Scanner", 300), usb("Scanner", 300, 0x1A2B, 0x0731), false},
        {"usb other vendor", usb("Scanner", 300), usb("Scanner", 300, 0x1A2C), false},
        {"usb name case", usb("Scanner", 300), usb("scanner", 300), false},
        {"usb without location", usb("Scanner", std::nullopt), usb("Scanner", std::nullopt), false},
        {"net same name", net("Office"), net("Office"), true},
        {"net other name", net("Office"), net("Office 2"), false},
        {"net without names", net(nullptr), net(nullptr), false},
        // The other's type is not looked at.
        {"net finds usb", net("Scanner"), usb("Scanner", 300), true},
        {"usb does not find net", usb("Scanner", 300), net("Scanner"), false},
        {"type 0 never", untyped, untyped, false},
    };
    // The row's text is printed on failure, since the line number is the same for all rows.
    for (const Case& c : cases) {
        EXPECT_EQ(c.self.isSameDevice(&c.other), c.same) << c.what;
    }
    EXPECT_FALSE(net("Office").isSameDevice(nullptr));
}

}  // namespace
