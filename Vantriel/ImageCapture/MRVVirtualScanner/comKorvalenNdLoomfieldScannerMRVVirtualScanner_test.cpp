/*
 * Checks how a virtual scanner turns property lists into units, resolutions, colour spaces and
 * host properties, and how it guards its sessions. The fixture puts a fake USB host in place and
 * an empty device list in the test bundle; helpers then build the scanner properties, which must
 * be in the bundle before a scanner is created. Tests vary single entries through the helper's
 * extra argument or by adding a list again under the same name.
 */
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/usb/testing/UsbDouble.h"

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

const char* const kModel = "Test Model";

// Only the width differs between units, so an expected width shows which unit it was taken from.
PlistValue unitProperties(std::int64_t width) {
    return dict({
        {"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_BITDEPTH", enumRecord({num(1), num(8), num(16)}, 1)},
        {"ICAP_PIXELTYPE", enumRecord({num(0), num(1), num(2), num(5)}, 2)},
        {"ICAP_UNITS", oneValue(num(0))},
        {"ICAP_PHYSICALWIDTH", oneValue(num(width))},
        {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(11.69))},
        {"ICAP_THRESHOLD", rangeRecord(0, 255, 128)},
    });
}

// The lists mix complete and incomplete records on purpose. In the flatbed list the second range
// has no native value, so a request of 301 has to reach the third to get 600. Of the functional
// units, 0 and 3 are complete, one has no number and 7 has no properties; the last two should be
// left out.
PlistValue scannerProperties(PlistValue::Dictionary extra = {}) {
    PlistValue::Dictionary properties{
        {"deviceNativeDpiListFlatbed",
         array({dict({{"inputmax", num(300)}, {"nativedpi", num(300)}}),
                dict({{"inputmin", num(301)}, {"inputmax", num(600)}}),
                dict({{"inputmin", num(301)}, {"nativedpi", num(600)}})})},
        {"deviceNativeDpiListADF", array({dict({{"nativedpi", num(200)}})})},
        {"supportScanToPC", PlistValue::boolean(true)},
        {"functionalUnitProperties",
         array({dict({{"unitNumber", num(0)}, {"unitProperties", unitProperties(8)}}),
                dict({{"unitNumber", num(3)},
                      {"unitProperties", unitProperties(9)},
                      {"unitDelay", num(2)}}),
                dict({{"unitProperties", unitProperties(1)}}), dict({{"unitNumber", num(7)}})})},
    };
    // An extra entry replaces the default of the same key, or is added when there is none.
    for (auto& [key, value] : extra) properties[key] = value;
    return dict(
        {{"Scanners", array({dict({{"ModelName", str(kModel)},
                                   {"Scanner Properties", dict(std::move(properties))}})})}});
}

// Gives -1 for a missing or non-real entry, which keeps "no delay stored" apart from a stored
// delay of 0.
double plistDelay(const PlistValue& units, const char* key) {
    const auto* delay = units.find(key);
    return delay && delay->asReal() ? *delay->asReal() : -1;
}

class VirtualScannerTest : public ::testing::Test {
protected:
    // The fake host has to be set before a test makes a scanner. The device list is present but
    // empty, so the model has no device entry unless a test adds one.
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        ASSERT_TRUE(bundle_.addPropertyList("DeviceInfo", dict({{"Devices", array({})}})));
    }
    // The host setting is global and outlives the fixture, so it is cleared for the next test.
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    std::unique_ptr<VirtualScanner> usbScanner(PlistValue::Dictionary extra = {}) {
        EXPECT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(extra)));
        return VirtualScanner::initUSB_WithLocationID_withModelName(0x01100000, kModel);
    }

    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    VantrielTestBundle bundle_;
};

TEST_F(VirtualScannerTest, ModelPropertiesAndFunctionalUnits) {
    auto scanner = usbScanner();
    ASSERT_TRUE(scanner);
    EXPECT_TRUE(scanner->bSupportScanToPC());
    // The engine found no device: the scanner opens and reads the information again later.
    EXPECT_TRUE(scanner->deviceReadSetupInforError());
    EXPECT_EQ(scanner->selectedFunctionalUnitTypeString(), "0");
    EXPECT_EQ(scanner->maxPlatenScan_Width(), 8);
    EXPECT_EQ(scanner->maxADFScan_Width(), 9);
    EXPECT_DOUBLE_EQ(scanner->maxPlatenScan_Height(), 11.69);
    const auto& units = scanner->functionalUnitSettings();
    EXPECT_EQ(plistDelay(units, "0-Delay"), 0);
    // Unit 3 states a delay of 2, while unit 0 states none and is expected to get 0.
    EXPECT_EQ(plistDelay(units, "3-Delay"), 2);
    EXPECT_FALSE(units.find("7"));
    // The two delay entries are among the four, which leaves room for just two more; the unit
    // without a number must not add one.
    EXPECT_EQ(units.asDictionary()->size(), 4u);
    EXPECT_EQ(scanner->name(), kModel);
}

TEST_F(VirtualScannerTest, NativeResolution) {
    auto scanner = usbScanner();
    ASSERT_TRUE(scanner);
    struct Case {
        // Mode 0 uses the flatbed list: 150 falls in the first range, which has no lower bound,
        // and 1200 in the last, which has no upper bound. Mode 1 uses the feeder list, whose
        // single record without bounds gives 200 for 1200. Mode 2 has no list here and gives 0.
        std::uint32_t request, mode, expected;
    } cases[] = {{300, 0, 300},  {150, 0, 300},  {301, 0, 600}, {600, 0, 600},
                 {1200, 0, 600}, {1200, 1, 200}, {300, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(scanner->getNativeDpiWithRequestDpi_scanMode(c.request, c.mode), c.expected)
            << c.request << " mode " << c.mode;

    // A common list takes precedence over the lists of both modes, so flatbed and feeder each give
    // 400. When it is present but empty, the feeder's own 200 is used again.
    auto common = usbScanner({{"deviceNativeDpiList", array({dict({{"nativedpi", num(400)}})})}});
    EXPECT_EQ(common->getNativeDpiWithRequestDpi_scanMode(300, 0), 400u);
    EXPECT_EQ(common->getNativeDpiWithRequestDpi_scanMode(300, 1), 400u);
    auto emptyCommon = usbScanner({{"deviceNativeDpiList", array({})}});
    EXPECT_EQ(emptyCommon->getNativeDpiWithRequestDpi_scanMode(300, 1), 200u);
}

TEST_F(VirtualScannerTest, ColourSpaceByPixelTypeAndDepth) {
    // The host's record outlives the scanner that points at it, as the host's own does.
    const auto record = std::make_unique<ScannerObjectInfo>();
    auto scanner = usbScanner();
    ASSERT_TRUE(scanner);
    std::uint32_t component = 0, pixel = 0;
    // No colour space is expected before the host's record is set and scan values are given.
    EXPECT_FALSE(
        scanner->newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(&component, &pixel));
    scanner->setDeviceObjectInfo(record.get());
    // Bits per pixel are samples times component bits: type 2 at depth 16 gives 3 x 16 = 48, and
    // type 5 at depth 8 gives 4 x 8 = 32. Type 0 at depth 1 is the exception, being reported as 8
    // bits for both component and pixel.
    struct Case {
        std::int64_t type, depth;
        std::uint32_t samples, spaceBits, component, pixel;
    } cases[] = {{2, 16, 3, 48, 16, 48},
                 {5, 8, 4, 32, 8, 32},
                 {0, 1, 1, 8, 8, 8},
                 {1, 8, 1, 8, 8, 8},
                 {2, 8, 3, 24, 8, 24}};
    for (const auto& c : cases) {
        PlistValue area = dict({{"ICAP_PIXELTYPE", dict({{"value", num(c.type)}})},
                                {"ICAP_BITDEPTH", dict({{"value", num(c.depth)}})}});
        scanner->updateScanParamsUsingValuesInDictionary(&area);
        auto space = scanner->newColorspaceForCurrentFunctionalUnitSettings_andBitsPerPixel(
            &component, &pixel);
        ASSERT_TRUE(space) << c.type;
        EXPECT_EQ(space->samples, c.samples);
        EXPECT_EQ(space->bitsPerPixel, c.spaceBits);
        EXPECT_EQ(component, c.component);
        EXPECT_EQ(pixel, c.pixel) << c.type << "/" << c.depth;
    }
}

TEST_F(VirtualScannerTest, NetworkAndFireWireScanners) {
    ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties()));
    auto network = VirtualScanner::initNetwork_WithParameters_withModelName(
        dict({{"ipAddress", str("127.0.0.1:1")}}), kModel);
    ASSERT_TRUE(network);
    // The property list says true for scan-to-PC, yet a network scanner must report false.
    EXPECT_FALSE(network->bSupportScanToPC());
    EXPECT_EQ(network->networkIPAddress(), "127.0.0.1:1");
    EXPECT_FALSE(VirtualScanner::initNetwork_WithParameters_withModelName(dict({}), ""));

    // This scanner is created without a model name, so it has the fallback name, no scan engine
    // and no functional units.
    auto fireWire = VirtualScanner::initWithGUID_andIORegPath(0x1234, "path");
    EXPECT_EQ(fireWire->name(), "Unknown Scanner");
    EXPECT_FALSE(fireWire->GetScanExecuteObject());
    EXPECT_TRUE(fireWire->functionalUnitSettings().asDictionary()->empty());
}

// The fixture adds only the device list, so the scanner properties are absent and creation must
// return null.
TEST_F(VirtualScannerTest, MissingPropertyListRefusesCreation) {
    EXPECT_FALSE(VirtualScanner::initUSB_WithLocationID_withModelName(0x01100000, kModel));
}

TEST_F(VirtualScannerTest, SessionsAndHostProperties) {
    // Takes the place of the empty list from SetUp, so that the model has a device entry whose
    // button types can reach the host.
    ASSERT_TRUE(bundle_.addPropertyList(
        "DeviceInfo",
        dict({{"Devices",
               array({dict({{"ModelName", str(kModel)},
                            {"DeviceInfo", dict({{"ButtonTypes", array({str("scan")})}})}})})}})));
    auto scanner = usbScanner();
    ASSERT_TRUE(scanner);
    // One session at a time: closing with none open and opening a second both give -9921, and a
    // close makes opening possible again.
    EXPECT_EQ(scanner->closeSessionWithParams(nullptr), -9921);
    EXPECT_EQ(scanner->openSessionWithParams(nullptr), 0);
    EXPECT_EQ(scanner->openSessionWithParams(nullptr), -9921);
    EXPECT_EQ(scanner->closeSessionWithParams(nullptr), 0);
    EXPECT_EQ(scanner->openSessionWithParams(nullptr), 0);

    PlistValue props;
    scanner->addPropertiesToDictionary(props);
    EXPECT_EQ(*props.find("Buttons"), array({str("scan")}));
    EXPECT_EQ(props.find("supportsICARawFileFormat")->asInteger(), 1);
    EXPECT_EQ(*props.find(kICAUserAssignedDeviceNameKey)->asString(), kModel);
}

}  // namespace
