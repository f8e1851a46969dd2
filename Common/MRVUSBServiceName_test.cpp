/*
 * Checks the service names against a fake USB host with three devices plugged in, each lacking a
 * different part of its name or none. The lookup goes through the global host, so the fake must be
 * installed before the first call and taken out at the end.
 */
#include "Common/MRVUSBServiceName.h"

#include <gtest/gtest.h>

#include "platform/usb/testing/UsbDouble.h"

namespace {

using platform::usb::testing::FakeDevice;
using platform::usb::testing::FakeHost;

TEST(USBServiceNameTest, NamesFromTheRegistryOrTheModel) {
    auto host = std::make_shared<FakeHost>();
    platform::usb::setHostForTesting(host);
    // An empty optional stands for a string the device does not report.
    auto plugAt = [&](std::uint32_t location, std::optional<std::string> product,
                      std::optional<std::string> vendor) {
        platform::usb::DeviceProperties properties;
        properties.locationID = location;
        properties.registryName = std::move(product);
        properties.vendorName = std::move(vendor);
        host->plug(std::make_shared<FakeDevice>(
            properties, std::vector{platform::usb::testing::scannerInterface()}));
    };
    plugAt(5, "Printer", std::nullopt);
    plugAt(6, "RK730", "Korvalen");
    plugAt(7, std::nullopt, "Korvalen");  // no product string
    // Location 7 appears twice: its vendor alone gives no display name, so the model decides
    // between a name and none. Location 0 gives none even with a model.
    const struct {
        std::uint32_t location;
        const char* model;
        std::optional<std::string> expected;
    } cases[] = {
        {5, "M", "Printer (5)"},
        {6, "M", "Korvalen RK730 (6)"},
        {7, "RK730 Model", "RK730 Model (7)"},
        {7, "", std::nullopt},
        {0, "M", std::nullopt},
        {0x14200000, "M", "M (337641472)"},  // not attached: the model name, decimal location
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MRVUSBServiceName_FromUSBLocation(c.location, c.model), c.expected) << c.location;
    }
    // The host is global, so a fake left in place would reach into later tests.
    platform::usb::setHostForTesting(nullptr);
    EXPECT_EQ(MRVUSBServiceName("Printer", 5), "Printer (5)");
}

}  // namespace
