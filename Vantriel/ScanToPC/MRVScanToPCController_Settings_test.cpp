// The job's settings from setting pages served by the device emulator over the USB double.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/RecordingScanToPCController.h"
#include "Vantriel/testing/ScanToPCSettingPage.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/UsbFrontEnd.h"

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using Bytes = std::vector<std::uint8_t>;
using scan_to_pc_testing::extendedPage;
using scan_to_pc_testing::Page;

namespace {

constexpr std::uint32_t kLocation = 0x01100000;
// Taken from the emulator so that both property lists and the call that makes the scanner name the
// same model as the device being served.
const std::string kModel = device_emulator::emulatedModel().modelName;

// PaperSizesAndFeederOffset picks rows by size code, so a number changed here changes what it
// expects. Code 5 has widthCm but no heightCm, so its inch pair of 5.8 by 8.3 counts; code 6 has
// no full pair in either unit. Code 7 stands twice with different sizes to show that the first
// entry is taken. Code 3 must stay out of the table, because a case relies on its absence.
PlistValue paperTable() {
    auto real = [](double v) { return PlistValue::real(v); };
    return array({
        dict({{"sizecode", num(4)},  // A4: centimetres win over inches
              {"widthCm", real(21.0)},
              {"heightCm", real(29.7)},
              {"widthIn", real(8.0)},
              {"heightIn", real(11.0)}}),
        dict({{"widthIn", real(1)}, {"heightIn", real(1)}}),  // no code: passed over
        dict({{"sizecode", num(5)},
              {"widthCm", real(14.8)},
              {"widthIn", real(5.8)},
              {"heightIn", real(8.3)}}),
        dict({{"sizecode", num(6)}, {"widthCm", real(10.0)}}),
        dict({{"sizecode", num(7)}, {"widthIn", real(8.5)}, {"heightIn", real(11.0)}}),
        dict({{"sizecode", num(7)}, {"widthIn", real(4.0)}, {"heightIn", real(6.0)}}),
        dict({{"sizecode", num(8)}, {"widthIn", real(0.0)}, {"heightIn", real(11.0)}}),
        dict({{"sizecode", num(9)}, {"widthIn", real(10.0)}, {"heightIn", real(14.0)}}),
    });
}

// The model: feeder width in the unit of the flatbed's "ICAP_UNITS".
PlistValue scannerProperties(std::int64_t unit, double feederWidth, bool withPaperTable) {
    // Both units get the same ICAP_UNITS value, but only unit 3 takes the width under test; unit 0
    // keeps 8.5 whatever the unit is.
    auto units = [&](double width) {
        return dict({{"ICAP_UNITS", oneValue(num(unit))},
                     {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(width))},
                     {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(14))}});
    };
    PlistValue::Dictionary props{
        {"supportScanToPC", PlistValue::boolean(false)},
        {"functionalUnitProperties",
         array({dict({{"unitNumber", num(0)}, {"unitProperties", units(8.5)}}),
                dict({{"unitNumber", num(3)}, {"unitProperties", units(feederWidth)}})})}};
    // Without this key the reading of the settings is expected to end in 1035, which Failures
    // checks.
    if (withPaperTable) props["scanToPCPaperInfor"] = paperTable();
    return dict({{"Scanners", array({dict({{"ModelName", str(kModel)},
                                           {"Scanner Properties", dict(std::move(props))}})})}});
}

// What a test may vary besides the setting page. The defaults describe a device whose settings
// read without error, so a test sets only the field it is about.
struct Device {
    Bytes extended;  // empty: the emulator's built-in page
    std::uint32_t sheets = 1;
    // 0 takes feederWidth as inches and 1 as centimetres; 2 is expected to fail with 1044.
    std::int64_t unit = 0;
    double feederWidth = 8.5;
    bool withPaperTable = true;
    std::string fault;
};

// Each test describes a page and a device, calls setup() and then checks the controller's getters.
// The bytes take the real route: emulator, USB front end, fake host, scanner, engine, controller.
// A test may call setup() several times, since each call builds that whole chain again.
class SettingsFromDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceInfo",
            dict({{"Devices",
                   array({dict({{"ModelName", str(kModel)}, {"DeviceInfo", dict({})}})})}})));
    }
    // Goes from the user to the used: the controller holds a bare pointer to the scanner, and the
    // front end was made over the emulator. The host is taken out last, when nothing built on it
    // is left.
    void TearDown() override {
        controller_.reset();
        scanner_.reset();
        front_.reset();
        emulator_.reset();
        platform::usb::setHostForTesting(nullptr);
    }

    // Serves the page, makes the scanner and a controller with its engine, and reads.
    std::int32_t setup(const Page& page, const Device& device = {}) {
        device_emulator::EmulatorConfig config;
        config.settingPage = page.bytes();
        config.extendedPage = device.extended;
        config.sheets = device.sheets;
        // A script that does not parse fails the test with the parser's own text. The check is an
        // EXPECT because gtest's ASSERT macros need a function returning void, so the optional has
        // to be tested again before it is read.
        if (!device.fault.empty()) {
            std::string error;
            auto rules = device_emulator::parseFaultScript(device.fault, &error);
            EXPECT_TRUE(rules) << error;
            if (rules) config.faults = *rules;
        }
        emulator_ = std::make_unique<device_emulator::DeviceEmulator>(config);
        front_ = std::make_unique<device_emulator::UsbFrontEnd>(*emulator_);
        // A new host for each call holds only the device attached below, so one from an earlier
        // call cannot answer at the same location. It must be installed and have its device before
        // the scanner is looked up by location.
        usb_ = std::make_shared<platform::usb::testing::FakeHost>();
        platform::usb::setHostForTesting(usb_);
        front_->attach(*usb_, kLocation);
        // Unit, feeder width and paper table differ from case to case, so this list is put in on
        // every call and not once in SetUp().
        EXPECT_TRUE(bundle_.addPropertyList(
            "ScannerProperties",
            scannerProperties(device.unit, device.feederWidth, device.withPaperTable)));
        scanner_ = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, kModel);
        EXPECT_TRUE(scanner_);
        controller_ = std::make_unique<RecordingScanToPCController>();
        // The controller needs both links before it reads: without the engine it answers 1003,
        // without the scanner 1035.
        controller_->setScanExecuteObject(scanner_->GetScanExecuteObject());
        controller_->setIcaVirtualScannerObject(scanner_.get());
        return controller_->SetupParametersFromScanner();
    }
    // Filled at construction because SetUp() installs it before any setup() call. As the first
    // member it is also destroyed last.
    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    VantrielTestBundle bundle_;
    std::unique_ptr<device_emulator::DeviceEmulator> emulator_;
    std::unique_ptr<device_emulator::UsbFrontEnd> front_;
    std::unique_ptr<VirtualScanner> scanner_;
    std::unique_ptr<RecordingScanToPCController> controller_;
};

// Codes 2 and 3 give the same type and extension and differ only in mMultiPage, as do 6 and 7, and
// 4 and 9; so the three values have to be checked together. The compression is expected to be 2
// for every row.
TEST_F(SettingsFromDeviceTest, FileFormats) {
    struct Case {
        std::uint16_t code;
        std::int32_t type;
        const char* ext;
        bool multiPage;
    } cases[] = {{1, 0, "jpg", false}, {2, 2, "tif", true}, {3, 2, "tif", false},
                 {4, 4, "pdf", true},  {5, 6, "kvd", true}, {6, 3, "tif", true},
                 {7, 3, "tif", false}, {9, 4, "pdf", false}};
    for (const Case& c : cases) {
        Page page;
        page.fileFormat = c.code;
        ASSERT_EQ(setup(page), 0) << c.code;
        EXPECT_EQ(controller_->mFileType(), c.type) << c.code;
        EXPECT_EQ(controller_->mFileExt(), c.ext) << c.code;
        EXPECT_EQ(controller_->mMultiPage(), c.multiPage) << c.code;
        EXPECT_EQ(controller_->mFileCompression(), 2) << c.code;
    }
}

TEST_F(SettingsFromDeviceTest, PaperSizesAndFeederOffset) {
    // The cast repeats the rounding of a size held as float. 21.0 is exact in float, but 29.7
    // becomes about 29.70000076, and EXPECT_DOUBLE_EQ allows only 4 units in the last place, so a
    // plain 29.7 / 2.54 would not match.
    const double a4w = static_cast<float>(21.0) / 2.54, a4h = static_cast<float>(29.7) / 2.54;
    struct Case {
        const char* name;
        std::uint8_t sizeCode;
        std::int64_t unit;
        double feederWidth;
        std::int32_t result;
        // The offset is half of what the feeder is wider than the paper, in inches. For A4 that is
        // (8.5 - 8.2677) * 0.5, about 0.116, and a feeder of 21.59 cm gives the same because 21.59
        // / 2.54 is 8.5. Paper 10 inches wide gives (8.5 - 10) * 0.5 = -0.75: the negative value
        // is kept, not cut to 0.
        double width, height, offset;
    } cases[] = {
        {"centimetres win", 4, 0, 8.5, 0, a4w, a4h, (8.5 - a4w) * 0.5},
        {"feeder in centimetres", 4, 1, 21.59, 0, a4w, a4h, (21.59 / 2.54 - a4w) * 0.5},
        {"only widthCm: inches", 5, 0, 8.5, 0, 5.8, 8.3, (8.5 - 5.8) * 0.5},
        {"no size pair", 6, 0, 8.5, 1035, 0, 0, 0},
        {"first entry of a code", 7, 0, 8.5, 0, 8.5, 11.0, 0},
        {"width not above 0", 8, 0, 8.5, 1035, 0, 0, 0},
        {"wider than the feeder", 9, 0, 8.5, 0, 10.0, 14.0, -0.75},
        {"no entry", 3, 0, 8.5, 1035, 0, 0, 0},
        {"feeder unit 2", 4, 2, 8.5, 1044, a4w, a4h, 0},
    };
    for (const Case& c : cases) {
        Page page;
        page.sizeCode = c.sizeCode;
        Device device;
        device.unit = c.unit;
        device.feederWidth = c.feederWidth;
        ASSERT_EQ(setup(page, device), c.result) << c.name;
        // Only 1035 leaves no size to compare. The 1044 case goes on, which shows that the paper
        // size is already stored when the feeder's unit is refused, while the offset is still 0.
        if (c.result == 1035) continue;
        EXPECT_DOUBLE_EQ(controller_->mDocumentSize().width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(controller_->mDocumentSize().height, c.height) << c.name;
        EXPECT_NEAR(controller_->mADFOffset(), c.offset, 1e-9) << c.name;
    }
}

// One changed page and the settings it must give. The rows are filled by position, so a field
// added or moved here shifts the meaning of the numbers in kImageCases.
struct ImageCase {
    const char* name;
    Page page;
    // Expected settings.
    std::int32_t brightness;
    std::uint16_t pixelType, bitDepth, reduction;
    std::int32_t bgRemoval, filter;
    std::uint16_t frameV, frameH, inner;
    std::uint16_t flip;
};

// Applies the change to a default Page, so a row shows just the fields that matter to it. The
// lambdas capture nothing and therefore convert to a plain function pointer.
Page with(void (*change)(Page&)) {
    Page p;
    change(p);
    return p;
}

// After the page come brightness, pixel type, bit depth, reduction, removal, filter, the vertical,
// horizontal and inner frames, and flip. The frame units work apart from each other: with
// frameUnit 1 the frames 10 and 9 become 25 and 22 while inner stays 9; with innerUnit 1 only
// inner changes, from 10 to 25. Removal 1, 2, 3 maps to 2, 3, 1, so it is no plain offset, whereas
// edge 1, 2, 3 maps to 2, 3, 4.
const ImageCase kImageCases[] = {
    {"Brightness0", with([](Page& p) { p.brightness = 0; }), 125, 2, 8, 0, 0, 1, 0, 0, 0, 0},
    {"Brightness200", with([](Page& p) { p.brightness = 200; }), 131, 2, 8, 0, 0, 1, 0, 0, 0, 0},
    {"Colour0BlackAndWhite", with([](Page& p) { p.composition = 0; }), 128, 0, 1, 3, 0, 1, 0, 0, 0,
     0},
    {"Colour1", with([](Page& p) { p.composition = 1; }), 128, 2, 8, 0, 0, 1, 0, 0, 0, 0},
    {"Colour2Gray", with([](Page& p) { p.composition = 2; }), 128, 1, 8, 0, 0, 1, 0, 0, 0, 0},
    {"Colour3", with([](Page& p) { p.composition = 3; }), 128, 2, 8, 0, 0, 1, 0, 0, 0, 0},
    {"Removal1Edge1", with([](Page& p) { p.backgroundRemoval = 1, p.edgeEmphasis = 1; }), 128, 2, 8,
     0, 2, 2, 0, 0, 0, 0},
    {"Removal2Edge2", with([](Page& p) { p.backgroundRemoval = 2, p.edgeEmphasis = 2; }), 128, 2, 8,
     0, 3, 3, 0, 0, 0, 0},
    {"Removal3Edge3", with([](Page& p) { p.backgroundRemoval = 3, p.edgeEmphasis = 3; }), 128, 2, 8,
     0, 1, 4, 0, 0, 0, 0},
    {"FramesUnit1",
     with([](Page& p) { p.frameUnit = 1, p.frameV = 10, p.frameH = 9, p.inner = 9; }), 128, 2, 8, 0,
     0, 1, 25, 22, 9, 0},
    {"InnerUnit1",
     with([](Page& p) { p.innerUnit = 1, p.frameV = 10, p.frameH = 9, p.inner = 10; }), 128, 2, 8,
     0, 0, 1, 10, 9, 25, 0},
    {"FramesUnit2AsSent",
     with([](Page& p) { p.frameUnit = 2, p.frameV = 10, p.innerUnit = 3, p.inner = 7; }), 128, 2, 8,
     0, 0, 1, 10, 0, 7, 0},
    {"BindingTurnsBackSides", with([](Page& p) { p.binding = 2; }), 128, 2, 8, 0, 0, 1, 0, 0, 0, 1},
};

class ImageSettings : public SettingsFromDeviceTest,
                      public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageSettings, FromThePage) {
    const ImageCase& c = GetParam();
    ASSERT_EQ(setup(c.page), 0);
    const MRVScanToPCController& s = *controller_;
    EXPECT_EQ(s.mBrightness(), c.brightness);
    EXPECT_EQ(s.mPixelType(), c.pixelType);
    EXPECT_EQ(s.mBitDepth(), c.bitDepth);
    EXPECT_EQ(s.mBitDepthReduction(), c.reduction);
    EXPECT_EQ(s.mBGRemovalType(), c.bgRemoval);
    EXPECT_EQ(s.mImageFilterType(), c.filter);
    EXPECT_EQ(s.mFrameRemovalV(), c.frameV);
    EXPECT_EQ(s.mFrameRemovalH(), c.frameH);
    EXPECT_EQ(s.mInnerFrameRemovel(), c.inner);
    EXPECT_EQ(s.mFlipRotation(), c.flip);
    // No row touches what these last checks read, so they hold the same values throughout; the
    // paper comes from the default single sheet.
    EXPECT_EQ(s.mResolutionX(), 300);
    EXPECT_EQ(s.mResolutionY(), 600);
    EXPECT_EQ(s.mContrastType(), 3);
    EXPECT_FALSE(s.mDuplexEnabled());
    EXPECT_TRUE(s.mADFPaperExist());
}

// gtest accepts only letters, digits and underscores in these names and wants them unique, so a
// new row needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(Pages, ImageSettings, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFromDeviceTest, ExtendedPageOnlyWhenTheDeviceSentOne) {
    Device device;
    // The device holds this page from the start, but the first reading must ignore it, because the
    // setting page gives no size for it.
    device.extended = extendedPage(2, 1, "Scan_ABC");
    Page page;
    ASSERT_EQ(setup(page, device), 0);  // no extended page announced
    EXPECT_EQ(controller_->mFileNameType(), 0);
    EXPECT_EQ(controller_->mFolderCreate(), 0);
    EXPECT_EQ(controller_->mAddingString(), "");

    // The device stays as it was; the announced size alone makes the controller take the extended
    // page.
    page.extendedSize = 96;
    ASSERT_EQ(setup(page, device), 0);
    EXPECT_EQ(controller_->mFileNameType(), 2);
    EXPECT_EQ(controller_->mFolderCreate(), 1);
    EXPECT_EQ(controller_->mAddingString(), "Scan_ABC");

    // 34 bytes of text fill the field; an empty one gives an empty text.
    device.extended = extendedPage(1, 0, std::string(40, 'x'));
    // 40 characters go in and 34 come back, so the reading must stop at the field's end without
    // needing a terminator.
    ASSERT_EQ(setup(page, device), 0);
    EXPECT_EQ(controller_->mAddingString(), std::string(34, 'x'));
    device.extended = extendedPage(1, 0, "");
    ASSERT_EQ(setup(page, device), 0);
    EXPECT_EQ(controller_->mAddingString(), "");
}

TEST_F(SettingsFromDeviceTest, SidesAndFeederPaper) {
    Page page;
    page.both = true;
    Device device;
    // An empty feeder is no error at this stage: the settings still read with 0 and only
    // mADFPaperExist() tells of it.
    device.sheets = 0;
    ASSERT_EQ(setup(page, device), 0);
    EXPECT_TRUE(controller_->mDuplexEnabled());
    EXPECT_FALSE(controller_->mADFPaperExist());
}

TEST_F(SettingsFromDeviceTest, Failures) {
    Page page;
    Device noTable;
    noTable.withPaperTable = false;
    EXPECT_EQ(setup(page, noTable), 1035);

    // A good setup comes first, so that the missing scanner object is the only reason for the 1035
    // that follows.
    ASSERT_EQ(setup(page), 0);
    controller_->setIcaVirtualScannerObject(nullptr);
    EXPECT_EQ(controller_->SetupParametersFromScanner(), 1035);

    // Borrows the scanner of the setup above and lacks just the engine, which ties 1003 to that
    // one link.
    RecordingScanToPCController noEngine;
    noEngine.setIcaVirtualScannerObject(scanner_.get());
    EXPECT_EQ(noEngine.SetupParametersFromScanner(), 1003);

    // The engine's own code for a failed page read comes back unchanged.
    Device failing;
    // The exact code belongs to the engine, so the test asks only that it is an error and neither
    // of the two codes that the paper size and feeder unit cases give.
    failing.fault = "ModeSense sense=5,0x24,0 times=0";
    const std::int32_t code = setup(page, failing);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 1035);
    EXPECT_NE(code, 1044);
}

}  // namespace
