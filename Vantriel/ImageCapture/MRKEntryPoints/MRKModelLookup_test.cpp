/*
 * Checks the model lookup against a fake USB host and a test bundle with made-up property lists,
 * then compares the module's resources with the emulator's model file. The fixture installs the
 * host and both lists before each of its tests; a test then plugs devices or passes TXT parameters
 * and looks at the location or name returned. The lists also hold malformed, incomplete and
 * duplicate entries, so the expected values fix which entries are passed over and which one wins.
 * The last test uses no fixture and reads its files from the source tree.
 */
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKModelLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/usb/testing/UsbDouble.h"

using platform::PlistValue;
namespace usbt = platform::usb::testing;

namespace {

void plugDevice(usbt::FakeHost& host, std::uint16_t vendor, std::uint16_t product,
                std::uint32_t location) {
    platform::usb::DeviceProperties props;
    props.idVendor = vendor;
    props.idProduct = product;
    props.locationID = location;
    props.registryName = "Product";
    host.plug(std::make_shared<usbt::FakeDevice>(props, std::vector{usbt::scannerInterface()}));
}

PlistValue matching(const char* vendor, const char* product, const char* name,
                    const char* internal) {
    return dict({{"idVendor", str(vendor)},
                 {"idProduct", str(product)},
                 {"Product Identification", str(name)},
                 {"internalProductIdentification", str(internal)}});
}

class ModelLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        // The entries in turn: an unparsable vendor, an empty product, a product without the 0x
        // prefix and with only an internal name, and two with the same ids but different names.
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceMatchingInfo",
            dict({{"usb", dict({{"IOUSBDevice",
                                 array({matching("0xZZ", "0x0001", "Bad", ""),
                                        matching("0x0B6E", "", "No product", ""),
                                        matching("0x0b6e", "0731", "", "Internal 731"),
                                        matching("0x0B6E", "0x0730", "Model 730", "x"),
                                        matching("0x0B6E", "0x0730", "Second 730", "y")})}})}})));
        // "Empty" has no Bonjour key and must be passed over. The second scanner's "tq" also
        // occurs inside the first one's "(RK730 tq)", so one product can fit both.
        ASSERT_TRUE(bundle_.addPropertyList(
            "ScannerProperties",
            dict({{"Scanners",
                   array({dict({{"ModelName", str("Empty")}, {"Scanner Properties", dict({})}}),
                          dict({{"ModelName", str("First")},
                                {"Scanner Properties",
                                 dict({{"ICABonjourTXTRecordKey", array({str("(RK730 tq)")})}})}}),
                          dict({{"ModelName", str("Second")},
                                {"Scanner Properties",
                                 dict({{"ICABonjourTXTRecordKey",
                                        array({str("tq"), str("Other")})}})}})})}})));
    }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    // The product goes in as raw bytes, the form of a TXT record value: "other" becomes five bytes
    // with no terminating null.
    static PlistValue txt(const std::string& product) {
        return dict({{"ICABonjourTXTRecordKey",
                      dict({{"product", PlistValue::data(
                                            PlistValue::Data(product.begin(), product.end()))}})}});
    }

    std::shared_ptr<usbt::FakeHost> usb_ = std::make_shared<usbt::FakeHost>();
    VantrielTestBundle bundle_;
};

TEST_F(ModelLookupTest, UsbModelNames) {
    plugDevice(*usb_, 0x1111, 0x2222, 0x01100000);
    plugDevice(*usb_, 0x0B6E, 0x0731, 0x01200000);
    plugDevice(*usb_, 0x0B6E, 0x0730, 0x01300000);
    // Registry order decides, not list order.
    EXPECT_EQ(LocationIDOfMatchingUSBDevice(), 0x01200000u);
    // This entry's Product Identification is empty, so the internal one is the answer. Its id
    // "0731" matches 0x0731, so ids count as hexadecimal even without the prefix.
    EXPECT_EQ(GetProductName_FromUSBLocation(0x01200000), "Internal 731");
    // Two entries have these ids and the earlier wins; its internal name "x" stays unused because
    // the first name is filled in.
    EXPECT_EQ(GetProductName_FromUSBLocation(0x01300000), "Model 730");
    // A device outside the list, a location with no device and location 0 all give no name.
    EXPECT_EQ(GetProductName_FromUSBLocation(0x01100000), std::nullopt);
    EXPECT_EQ(GetProductName_FromUSBLocation(0x01400000), std::nullopt);
    EXPECT_EQ(GetProductName_FromUSBLocation(0), std::nullopt);
}

// An attached device is not enough: no entry has 0x1111 and 0x2222, so the answer is 0 and not the
// device's own location.
TEST_F(ModelLookupTest, NoSupportedDeviceGivesLocationZero) {
    plugDevice(*usb_, 0x1111, 0x2222, 0x01100000);
    EXPECT_EQ(LocationIDOfMatchingUSBDevice(), 0u);
}

// Case and surrounding parentheses do not matter, and a key may end a longer product: "Tessaline
// RK730 TQ" ends in "RK730 tq" and gives "First", although it also ends in the "tq" of "Second". A
// product with nothing between its parentheses gives no name.
TEST_F(ModelLookupTest, BonjourProductNames) {
    struct Case {
        const char* product;
        std::optional<std::string> model;
    } cases[] = {
        {"(RK730 tq)", "First"},      {"RK730 tq", "First"}, {"Tessaline RK730 TQ", "First"},
        {"(Something tq)", "Second"}, {"other", "Second"},   {"Elsewhere", std::nullopt},
        {"x Other", "Second"},        {"()", std::nullopt},  {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(GetProductName_FromNetworkInfoDict(txt(c.product)), c.model) << c.product;
    EXPECT_EQ(GetProductName_FromNetworkInfoDict(dict({})), std::nullopt);
}

// The module's resources describe the emulated model exactly as its model file does.
TEST(ModelIdentity, ResourcesAgreeWithTheEmulatorModel) {
    // MFP_SOURCE_DIR has to be set to the source root, since the paths below start from it.
    const std::string source = std::getenv("MFP_SOURCE_DIR");
    auto model = PlistValue::readFile(source + "/testdata/emulator/model.plist");
    auto matchingList =
        PlistValue::readFile(source + "/Vantriel/Resources/DeviceMatchingInfo.plist");
    auto scanners = PlistValue::readFile(source + "/Vantriel/Resources/ScannerProperties.plist");
    auto deviceInfo = PlistValue::readFile(source + "/Vantriel/Resources/DeviceInfo.plist");
    ASSERT_TRUE(model && matchingList && scanners && deviceInfo);
    auto text = [](const PlistValue* v) { return v && v->asString() ? *v->asString() : ""; };
    const std::string name = text(model->find("ModelName"));

    // Only the first entry is compared, so the emulated model has to stay at the head of this
    // list, and likewise of the scanners and devices below.
    const auto& entry = (*matchingList->find("usb")->find("IOUSBDevice")->asArray())[0];
    // Base 16 takes ids with or without 0x: "0x0B6E" and "0b6e" both give 2926.
    EXPECT_EQ(std::stoul(text(entry.find("idVendor")), nullptr, 16),
              std::stoul(text(model->find("VendorID")), nullptr, 16));
    EXPECT_EQ(std::stoul(text(entry.find("idProduct")), nullptr, 16),
              std::stoul(text(model->find("ProductID")), nullptr, 16));
    EXPECT_EQ(text(entry.find("Product Identification")), name);

    const auto& scanner = (*scanners->find("Scanners")->asArray())[0];
    EXPECT_EQ(text(scanner.find("ModelName")), name);
    const auto* props = scanner.find("Scanner Properties");
    EXPECT_EQ(*props->find("ICABonjourTXTRecordKey"), *model->find("ICABonjourTXTRecordKey"));
    std::set<std::int64_t> native, expected;
    for (const auto& e : *props->find("deviceNativeDpiList")->asArray())
        native.insert(*e.find("nativedpi")->asInteger());
    for (const auto& r : *model->find("NativeResolutions")->asArray())
        expected.insert(*r.asInteger());
    EXPECT_EQ(native, expected);

    std::set<std::int64_t> units;
    for (const auto& u : *props->find("functionalUnitProperties")->asArray()) {
        const auto number = *u.find("unitNumber")->asInteger();
        units.insert(number);
        // Unit 0 is held against the flatbed's maximum, any other number against the feeder's.
        const auto* maximum = model->find(number == 0 ? "FlatbedMaximum" : "FeederMaximum");
        const auto* unit = u.find("unitProperties");
        auto size = [&](const char* key) {
            const auto* v = unit->find(key)->find("value");
            return v->asReal() ? *v->asReal() : static_cast<double>(*v->asInteger());
        };
        // Model sizes are in 1/1200 inch; the unit speaks inches.
        EXPECT_NEAR(size("ICAP_PHYSICALWIDTH") * 1200, *(*maximum->asArray())[0].asInteger(), 12);
        // The tolerance of 12 is a hundredth of an inch: a height of 11 inches gives 13200, and
        // model values from 13188 to 13212 pass.
        EXPECT_NEAR(size("ICAP_PHYSICALHEIGHT") * 1200, *(*maximum->asArray())[1].asInteger(), 12);
    }
    std::set<std::int64_t> modelUnits;
    for (const auto& u : *model->find("FunctionalUnits")->asArray())
        modelUnits.insert(*u.asInteger());
    EXPECT_EQ(units, modelUnits);
    EXPECT_EQ(text((*deviceInfo->find("Devices")->asArray())[0].find("ModelName")), name);
}

}  // namespace
