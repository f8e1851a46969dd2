/*
 * Drives the host's set- and get-parameters calls against a scanner built from property lists made
 * up in the test, then reads the outcome back through the scanner's getters. The fixture replaces
 * the USB host and the sleeper, so no device is touched and unit delays are recorded instead of
 * waited for. Most checks rest on state that one call leaves for the next, so the order of the
 * calls within a test matters. The last two tests need no scanner and check the threshold curve
 * and the error mapping alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/testing/ShellCommand.h"
#include "platform/usb/testing/UsbDouble.h"

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

// Builds one unit's capabilities with a record of each type. The enumeration's last argument is an
// index, so the bit depth starts at 1, the first choice. The threshold is a parameter so that the
// two units of the fixture differ.
PlistValue unit(std::int64_t threshold) {
    return dict({
        {"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_BITDEPTH", enumRecord({num(1), num(8), num(24)}, 0)},
        {"ICAP_PIXELTYPE", oneValue(num(2))},
        {"ICAP_THRESHOLD", rangeRecord(0, 255, threshold)},
        {"vendor features",
         array(
             {dict({{"feature", str("VF_Invert")},
                    {"type", str("TWON_ONEVALUE")},
                    {"value", num(0)}}),
              dict({{"feature", str("VF_Mode")},
                    {"type", str("TWON_ENUMERATION")},
                    {"value", array({num(1), num(2), num(3)})},
                    {"current", num(0)}}),
              dict({{"feature", str("VF_Level")},
                    {"type", str("TWON_RANGE")},
                    {"min", num(0)},
                    {"max", num(10)},
                    {"current", num(5)}}),
              dict({{"feature", str("VF_Odd")}, {"type", str("TWON_OTHER")}, {"value", num(5)}})})},
    });
}

// Gives each test a fresh USB scanner with units 0 and 3, of which unit 0 is selected at the
// start.
class ParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be in place before the scanner is created, because creation already asks the device
        // for its information.
        platform::usb::setHostForTesting(usb_);
        // The list has no devices but must exist: findPropertyLists refuses creation when either
        // property list is missing.
        ASSERT_TRUE(bundle_.addPropertyList("DeviceInfo", dict({{"Devices", array({})}})));
        // Unit 3 alone has a delay, 1.5 seconds, so a recorded wait can be traced to the switch to
        // that unit.
        PlistValue units = array({dict({{"unitNumber", num(0)}, {"unitProperties", unit(0)}}),
                                  dict({{"unitNumber", num(3)},
                                        {"unitProperties", unit(255)},
                                        {"unitDelay", PlistValue::real(1.5)}})});
        ASSERT_TRUE(bundle_.addPropertyList(
            "ScannerProperties",
            dict({{"Scanners", array({dict({{"ModelName", str("M")},
                                            {"Scanner Properties",
                                             dict({{"functionalUnitProperties", units}})}})})}})));
        scanner_ = VirtualScanner::initUSB_WithLocationID_withModelName(0x01100000, "M");
        ASSERT_TRUE(scanner_);
        // Keeps the requested seconds in waits_ instead of sleeping, which makes the test quick
        // and the delay checkable.
        scanner_->setSleeperForTesting(
            [this](std::chrono::duration<double> d) { waits_.push_back(d.count()); });
    }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    // The dictionary is taken by value and lives until the call returns, so the block's pointer to
    // it stays valid throughout.
    OSErr set(PlistValue dictionary) {
        ICD_ScannerSetParametersPB pb;
        pb.theDict = &dictionary;
        return scanner_->setSelectedFunctionalUnitParams(&pb);
    }
    OSErr setArea(PlistValue area) { return set(dict({{"userScanArea", std::move(area)}})); }
    // A missing value and one that is not an integer both read as -1, a number that no record in
    // these tests holds.
    double current(const char* key) {
        auto v = scanner_->getValueForKey(key);
        return v && v->asInteger() ? static_cast<double>(*v->asInteger()) : -1;
    }
    double feature(const char* name) {
        auto v = scanner_->getValueForVendorFeature(name);
        return v && v->asInteger() ? static_cast<double>(*v->asInteger()) : -1;
    }

    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    VantrielTestBundle bundle_;
    std::unique_ptr<VirtualScanner> scanner_;
    std::vector<double> waits_;
};

// The cases run in order on one scanner, and a refused value leaves the result of the case before
// it: 49 is below the minimum of 50, so the 50 just set remains, and 16 is no listed depth, so 8
// remains.
TEST_F(ParametersTest, CapabilityRecordsTakeAllowedValuesOnly) {
    struct Case {
        const char* key;
        std::int64_t incoming;
        double expected;
    } cases[] = {{"ICAP_XRESOLUTION", 1200, 300}, {"ICAP_XRESOLUTION", 600, 600},
                 {"ICAP_XRESOLUTION", 50, 50},    {"ICAP_XRESOLUTION", 49, 50},
                 {"ICAP_BITDEPTH", 8, 8},         {"ICAP_BITDEPTH", 16, 8},
                 {"ICAP_BITDEPTH", 24, 24},       {"ICAP_PIXELTYPE", 5, 5}};
    for (const auto& c : cases) {
        PlistValue area =
            dict({{c.key, dict({{"type", str("TWON_ONEVALUE")}, {"value", num(c.incoming)}})}});
        // A refused value is not an error to the host: the call returns 0 and the old value stays.
        EXPECT_EQ(setArea(area), 0);
        EXPECT_EQ(current(c.key), c.expected) << c.key << " <- " << c.incoming;
    }
    EXPECT_EQ(scanner_->getValueForKey("ICAP_BITDEPTH")->asInteger(), 24);
    // The record keeps the list and points into it: 24 is the third choice, so "current" holds the
    // index 2, not 24.
    const auto* stored = scanner_->functionalUnitSettings().find("0")->find("ICAP_BITDEPTH");
    EXPECT_EQ(stored->find("current")->asInteger(), 2);
    // A record the unit lacks is stored as it came.
    EXPECT_EQ(setArea(dict({{"ICAP_UNITS", oneValue(num(1))}})), 0);
    EXPECT_EQ(current("ICAP_UNITS"), 1);
}

TEST_F(ParametersTest, VendorFeatures) {
    // The incoming records carry no type, which is enough because the stored record's type decides
    // how the value is applied.
    PlistValue area = dict(
        {{"vendor features", array({dict({{"feature", str("VF_Invert")}, {"value", num(1)}}),
                                    dict({{"feature", str("VF_Mode")}, {"value", num(3)}}),
                                    dict({{"feature", str("VF_Level")}, {"value", num(11)}})})}});
    EXPECT_EQ(setArea(area), 0);
    EXPECT_EQ(feature("VF_Invert"), 1);
    // The value 3 is matched in the list 1, 2, 3 and read back through its index, 2.
    EXPECT_EQ(feature("VF_Mode"), 3);
    // 11 lies above the maximum of 10, so the level keeps its 5.
    EXPECT_EQ(feature("VF_Level"), 5);
    EXPECT_EQ(feature("VF_Missing"), -1);
    EXPECT_EQ(feature("VF_Odd"), -1);  // a record of an unknown type is passed over
}

TEST_F(ParametersTest, ScanAreaSettingsAndArrayForm) {
    PlistValue area = dict({{"ICAP_XRESOLUTION", dict({{"value", num(150)}})},
                            {"progressNotificationNoData", PlistValue::boolean(true)},
                            {"CAP_DUPLEXENABLED", oneValue(PlistValue::boolean(true))},
                            {"width", PlistValue::real(8.5)},
                            {"offsetX", num(1)}});
    // The area is the second element of the array; the empty dictionary before it is not read.
    EXPECT_EQ(setArea(array({dict({}), area})), 0);
    EXPECT_EQ(current("ICAP_XRESOLUTION"), 150);
    EXPECT_TRUE(scanner_->duplexRequest());
    EXPECT_EQ(scanner_->bwThreshold(), 255);  // the unit's threshold 0, converted
    // The area names no format or extension. With progressNotificationNoData set, the format
    // becomes TIFF and the extension is derived from it.
    EXPECT_EQ(scanner_->documentUTI(), "public.tiff");
    EXPECT_EQ(scanner_->documentExtension(), "tiff");
    EXPECT_EQ(scanner_->maxProgressBandSize(), 0x80000u);
    // The area's "width" is stored under "scanImageWidth", while the height was never sent and so
    // has no entry.
    EXPECT_EQ(*scanner_->scanImageSettings().find("scanImageWidth")->asReal(), 8.5);
    EXPECT_FALSE(scanner_->scanImageSettings().find("scanImageHeight"));

    // One element is no area; no area at all changes nothing.
    EXPECT_EQ(setArea(array({area})), 0);
    EXPECT_EQ(set(dict({})), 0);
    EXPECT_EQ(setArea(dict({{"ICAP_THRESHOLD",
                             dict({{"type", str("TWON_RANGE")}, {"current", num(128)}})}})),
              0);
    // The area's range record gives 128 as its current value, which converts to 176.7 and is cut
    // to 176. This shows it winning over the unit's threshold of 0.
    EXPECT_EQ(scanner_->bwThreshold(), 176);
    // The last area names neither duplex nor a format, so both return to their defaults and the
    // values of the earlier area are gone.
    EXPECT_FALSE(scanner_->duplexRequest());
    EXPECT_EQ(scanner_->documentUTI(), "");
}

// The area holds a unit and a resolution together, to show that the unit change ends the call.
TEST_F(ParametersTest, UnitChangeWaitsOnlyForANewUnit) {
    PlistValue area = dict({{"selectedFunctionalUnitType", num(3)},
                            {"ICAP_XRESOLUTION", dict({{"value", num(100)}})}});
    EXPECT_EQ(setArea(area), 0);
    EXPECT_EQ(scanner_->selectedFunctionalUnitTypeString(), "3");
    // Unit 3 still has its own 300; the 100 sent along with the unit change was not applied.
    EXPECT_EQ(current("ICAP_XRESOLUTION"), 300);
    EXPECT_EQ(waits_, std::vector<double>{1.5});
    EXPECT_EQ(setArea(area), 0);
    // Selecting unit 3 a second time adds no wait, since it is already the current one.
    EXPECT_EQ(waits_.size(), 1u);
    EXPECT_EQ(setArea(dict({{"selectedFunctionalUnitType", num(0)}})), 0);
    EXPECT_EQ(waits_.size(), 1u);  // unit 0 has no delay
    EXPECT_EQ(scanner_->selectedFunctionalUnitTypeString(), "0");
}

TEST_F(ParametersTest, GetParametersAndBadBlocks) {
    PlistValue out;
    ICD_ScannerGetParametersPB get;
    get.theDict = &out;
    EXPECT_EQ(scanner_->getSelectedFunctionalUnitParams(&get), 0);
    EXPECT_EQ(*out.find("device"), *scanner_->functionalUnitSettings().find("0"));
    // A missing block is answered with -50 by the get call and with -1 by the set call below, and
    // the two must not be swapped.
    EXPECT_EQ(scanner_->getSelectedFunctionalUnitParams(nullptr), -50);
    ICD_ScannerSetParametersPB setBlock;
    EXPECT_EQ(scanner_->setSelectedFunctionalUnitParams(&setBlock), -1);
    EXPECT_EQ(scanner_->setSelectedFunctionalUnitParams(nullptr), -1);
}

// Compares all 256 whole thresholds with the same formula worked out by Python, whose int() drops
// the fraction as the C++ cast does.
TEST(ThresholdConversion, MatchesTheReferenceCurve) {
    // The variable can name another interpreter; unset or empty, it leaves the system's Python in
    // use.
    const char* python = std::getenv("MFP_PYTHON3");
    const std::string command = std::string(python && *python ? python : "/usr/bin/python3") +
                                " -c 'for t in range(256): print(max(0, min(255, "
                                "int(255*(1-t/255)**(10/19)))))'";
    std::istringstream curve(shell_test::commandOutput(command));
    int expected = 0, t = 0;
    // The loop ends with the command's output, so a failed command would skip every comparison.
    // The count of 256 checked after the loop catches that.
    while (curve >> expected) {
        EXPECT_EQ(VirtualScanner::convertThreshold(t), expected) << t;
        ++t;
    }
    EXPECT_EQ(t, 256);
    // Values outside 0 to 255 take the result of the nearest end: -5 acts as 0 and 300 as 255.
    EXPECT_EQ(VirtualScanner::convertThreshold(-5), 255);
    EXPECT_EQ(VirtualScanner::convertThreshold(300), 0);
}

// Two cancel codes map to -128; the other nonzero codes, among them -1, show the catch-all of -36.
TEST(ScanErrToOSErr, Mapping) {
    struct Case {
        std::int32_t scan;
        OSErr os;
    } cases[] = {{0, 0}, {1039, -128}, {1040, -128}, {1027, -36}, {1000, -36}, {-1, -36}};
    for (const auto& c : cases) EXPECT_EQ(VirtualScanner::scanErrToOSErr(c.scan), c.os) << c.scan;
}

}  // namespace
