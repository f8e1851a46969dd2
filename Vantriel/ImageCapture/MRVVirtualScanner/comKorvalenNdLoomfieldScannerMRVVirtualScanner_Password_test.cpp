/*
 * Checks which keychain entry a scanner reads its password from and when it sends none. An
 * in-memory keychain holds one entry for a USB device and one for a network device, and the
 * scanners are built so that their service names do or do not match these. The password is fetched
 * anew at each call, so a changed display name takes effect at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/usb/testing/UsbDouble.h"

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

const char* const kModel = "Password Model";

// Builds a ScannerProperties list whose single model carries nothing but the password flag, so the
// tests differ in that flag alone.
PlistValue properties(bool supportsPassword) {
    return dict({{"Scanners", array({dict({{"ModelName", str(kModel)},
                                           {"Scanner Properties",
                                            dict({{"supportPCScanPassword",
                                                   PlistValue::boolean(supportsPassword)}})}})})}});
}

class ScannerPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(std::make_shared<platform::usb::testing::FakeHost>());
        platform::keychain::setDefaultKeychainForTesting(&keychain_);
        // Creation fails without a DeviceInfo list, even though this one names no devices.
        ASSERT_TRUE(bundle_.addPropertyList("DeviceInfo", dict({{"Devices", array({})}})));
        // The service of a USB device joins its display name and location, so "Printer" at
        // location 5 becomes "Printer (5)".
        ASSERT_EQ(keychain_.addGenericPassword("Printer (5)", kMRVScanPasswordAccount, "usb-pw"),
                  0);
        ASSERT_EQ(keychain_.addGenericPassword("RK730 Office", kMRVScanPasswordAccount, "net-pw"),
                  0);
    }
    void TearDown() override {
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        platform::usb::setHostForTesting(nullptr);
    }
    // The default length of 127 leaves the last of the 128 bytes at zero, which ends the string
    // for strlen.
    std::string passwordOf(const VirtualScanner& scanner, std::uint32_t length = 127) {
        // As the scan request passes it: zero-filled, one byte longer than the length, except
        // for a stale first byte that must be cleared.
        char buffer[128] = {'x'};
        scanner.GetPassword_withBufferLen(buffer, length);
        return std::string(buffer, std::strlen(buffer));
    }

    platform::keychain::InMemoryKeychain keychain_;
    VantrielTestBundle bundle_;
};

TEST_F(ScannerPasswordTest, ServiceIsTheDeviceIdentity) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", properties(true)));
    auto usb = VirtualScanner::initUSB_WithLocationID_withModelName(5, kModel);
    ASSERT_TRUE(usb);
    usb->setDisplayName("Printer");
    EXPECT_EQ(usb->keychainServiceName(), "Printer (5)");
    EXPECT_EQ(passwordOf(*usb), "usb-pw");
    // A length of 2 yields two characters of "usb-pw", so the length counts characters without a
    // terminator. The zeros already in the buffer end the string.
    EXPECT_EQ(passwordOf(*usb, 2), "us");

    auto network = VirtualScanner::initNetwork_WithParameters_withModelName(
        dict({{"ipAddress", str("127.0.0.1:1")}, {kICABonjourServiceNameKey, str("RK730 Office")}}),
        kModel);
    ASSERT_TRUE(network);
    // For a network scanner the Bonjour name alone is the service; no display name is set here.
    EXPECT_EQ(passwordOf(*network), "net-pw");

    // No Bonjour name: no identity, no lookup.
    auto unnamed = VirtualScanner::initNetwork_WithParameters_withModelName(
        dict({{"ipAddress", str("127.0.0.1:1")}}), kModel);
    EXPECT_EQ(passwordOf(*unnamed), "");
    // An unknown device scans without a password.
    usb->setDisplayName("Other");
    // The service is now "Other (5)", which has no keychain entry, so the lookup fails and the
    // field stays empty.
    EXPECT_EQ(passwordOf(*usb), "");
}

TEST_F(ScannerPasswordTest, ModelWithoutPasswordSupportSendsAnEmptyField) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", properties(false)));
    auto usb = VirtualScanner::initUSB_WithLocationID_withModelName(5, kModel);
    ASSERT_TRUE(usb);
    usb->setDisplayName("Printer");
    // The keychain does hold an entry for "Printer (5)", so the empty result comes from the
    // model's flag, which stops the call before the lookup.
    EXPECT_EQ(passwordOf(*usb), "");
}

}  // namespace
