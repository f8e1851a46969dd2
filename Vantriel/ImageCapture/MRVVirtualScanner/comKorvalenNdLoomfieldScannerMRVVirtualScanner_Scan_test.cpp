// Whole scan requests against the device emulator on the USB double, with the in-process host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/usb/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

constexpr std::uint32_t kLocation = 0x01100000;
const std::string kModel = device_emulator::emulatedModel().modelName;

PlistValue unitProperties() {
    return dict({
        {"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_BITDEPTH", enumRecord({num(1), num(8)}, 1)},
        {"ICAP_PIXELTYPE", enumRecord({num(0), num(1), num(2)}, 2)},
        {"ICAP_UNITS", oneValue(num(0))},
        {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
        {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(11.69))},
    });
}

PlistValue scannerProperties(std::int64_t maxWidth, bool imageTypes) {
    return dict(
        {{"Scanners",
          array({dict(
              {{"ModelName", str(kModel)},
               {"Scanner Properties",
                dict({{"deviceNativeDpiListFlatbed", array({dict({{"nativedpi", num(300)}})})},
                      {"deviceNativeDpiListADF", array({dict({{"nativedpi", num(300)}})})},
                      {"supportDeviceSupportImageType", PlistValue::boolean(imageTypes)},
                      {"LimitSizeDefine", dict({{"MaxHorizontalPixels", num(maxWidth)},
                                                {"MaxVerticalPixels", num(20000)},
                                                {"MaxPixelAmmount", num(100000000)}})},
                      {"functionalUnitProperties",
                       array({dict({{"unitNumber", num(0)},
                                    {"unitProperties", unitProperties()}})})}})}})})}});
}

std::vector<std::string> types(
    const std::vector<platform::icahost::testing::ICAHostDouble::Sent>& sent) {
    std::vector<std::string> out;
    for (const auto& s : sent) {
        std::string type = *s.dictionary.find(kICANotificationTypeKey)->asString();
        if (type == kICANotificationTypeScanProgressStatus ||
            type == kICANotificationTypeDeviceStatusInfo)
            continue;
        out.push_back(type);
    }
    return out;
}

class ScanRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        emulatorUsb_.attach(*usb_, kLocation);
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceInfo",
            dict({{"Devices",
                   array({dict({{"ModelName", str(kModel)}, {"DeviceInfo", dict({})}})})}})));
    }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    std::unique_ptr<VirtualScanner> scanner(std::int64_t maxWidth = 20000,
                                            bool imageTypes = false) {
        EXPECT_TRUE(
            bundle_.addPropertyList("ScannerProperties", scannerProperties(maxWidth, imageTypes)));
        auto s = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, kModel);
        if (s) s->setDeviceObjectInfo(&record_);
        return s;
    }
    // A colour area of 1 x 0.5 inch at 300 dpi from the top left, bands in the notices.
    static PlistValue area(std::int64_t pixelType = 2) {
        return dict({{"ICAP_PIXELTYPE", dict({{"value", num(pixelType)}})},
                     {"ICAP_BITDEPTH", dict({{"value", num(8)}})},
                     {"ICAP_XRESOLUTION", dict({{"value", num(300)}})},
                     {"progressNotificationWithData", PlistValue::boolean(false)},
                     {"width", PlistValue::real(1.0)},
                     {"height", PlistValue::real(0.5)},
                     {"offsetX", num(0)},
                     {"offsetY", num(0)}});
    }

    static OSErr setArea(VirtualScanner& s, PlistValue area) {
        PlistValue settings = dict({{"userScanArea", std::move(area)}});
        ICD_ScannerSetParametersPB pb;
        pb.theDict = &settings;
        return s.setSelectedFunctionalUnitParams(&pb);
    }

    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    device_emulator::DeviceEmulator emulator_{device_emulator::EmulatorConfig{}};
    device_emulator::UsbFrontEnd emulatorUsb_{emulator_};
    platform::icahost::testing::ICAHostDouble host_;
    VantrielTestBundle bundle_;
    ScannerObjectInfo record_{};
};

TEST_F(ScanRequestTest, ColourRawScanOverUsbDeliversTheImageAreaInBands) {
    // The band function comes from the host framework under the install root.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("scan-request-" + std::to_string(getpid()));
    const auto library = root / "System/Library/Frameworks/ICADevices.framework/ICADevices";
    std::filesystem::create_directories(library.parent_path());
    std::filesystem::create_symlink(ICADEVICES_PATH, library);
    setenv("MFP_INSTALL_ROOT", root.c_str(), 1);

    auto s = scanner();
    ASSERT_TRUE(s);
    PlistValue a = area();
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    a.set("progressNotificationWithScanDataMaxBandSize", num(10000));  // 11 rows of 900 bytes
    ASSERT_EQ(setArea(*s, a), 0);
    const OSErr status = s->startScanningWithParams(nullptr);
    unsetenv("MFP_INSTALL_ROOT");
    std::filesystem::remove_all(root);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(s->GetCurrentScanParams().imageComposition, 5);  // colour raw over USB
    EXPECT_EQ(s->uiScanReqInforParam().width, 300u);
    EXPECT_EQ(s->uiScanReqInforParam().height, 150u);
    std::vector<std::uint8_t> delivered;
    std::vector<std::int64_t> bandRows;
    for (const auto& sent : host_.notifications()) {
        const auto* data = sent.dictionary.find("ICAImageData");
        if (!data) continue;
        bandRows.push_back(*sent.dictionary.find("ICAImageNumberOfRows")->asInteger());
        delivered.insert(delivered.end(), data->asData()->begin(), data->asData()->end());
    }
    ASSERT_EQ(bandRows.size(), 14u);  // 13 bands of 11 rows and one of 7
    EXPECT_EQ(bandRows.front(), 11);
    EXPECT_EQ(bandRows.back(), 7);
    // The transfer area is 320 pixels wide (a multiple of 32): each row loses its last 20.
    device_emulator::PageGeometry transfer{320, 150, 3, 0, 0, false};
    const auto page = device_emulator::ImageSource().render(transfer, 1);
    std::vector<std::uint8_t> expected;
    for (std::size_t r = 0; r < 150; ++r)
        expected.insert(expected.end(), page.begin() + r * 960, page.begin() + r * 960 + 900);
    EXPECT_TRUE(delivered == expected);
    EXPECT_EQ(types(host_.notifications()),
              (std::vector<std::string>{kICANotificationTypeScannerPageDone,
                                        kICANotificationTypeScannerScanDone}));
    // The password field of the request is wiped once the job has ended.
    const auto params = s->GetCurrentScanParams();
    EXPECT_EQ(std::string(params.sPassword, strnlen(params.sPassword, 128)), "");
    EXPECT_FALSE(s->scanBusyCommunication());
}

TEST_F(ScanRequestTest, TransferFormatAndComposition) {
    struct Case {
        bool imageTypes;
        std::uint8_t formats;
        std::int64_t pixelType;
        std::int32_t composition;
    } cases[] = {{false, 0x07, 2, 5},
                 {true, 0x03, 2, 5},
                 {true, 0x00, 0, 2},
                 {true, 0x01, 1, 2},
                 {true, 0x02, 2, 0x45}};
    for (const auto& c : cases) {
        device_emulator::EmulatorConfig config;
        config.formats = c.formats;
        auto usb = std::make_shared<platform::usb::testing::FakeHost>();
        device_emulator::DeviceEmulator emulator{config};
        device_emulator::UsbFrontEnd front{emulator};
        front.attach(*usb, kLocation);
        platform::usb::setHostForTesting(usb);
        auto s = scanner(20000, c.imageTypes);
        ASSERT_TRUE(s);
        ASSERT_EQ(setArea(*s, area(c.pixelType)), 0);
        const OSErr status = s->startScanningWithParams(nullptr);
        if (c.formats != 0) {
            EXPECT_EQ(status, 0) << int(c.formats);
        }
        EXPECT_EQ(s->GetCurrentScanParams().imageComposition, c.composition) << int(c.formats);
        s.reset();
        platform::usb::setHostForTesting(usb_);
    }
}

TEST_F(ScanRequestTest, SizeLimitsAndRefusals) {
    auto s = scanner(300);
    ASSERT_TRUE(s);
    _ScaleInformation info{0, 300, 0, 0, 300, 100};
    EXPECT_EQ(s->CheckScanSizeMax(info), 0);  // equal to the limit passes
    info.width = 301;
    EXPECT_EQ(s->CheckScanSizeMax(info), -36);

    // 301 pixels wide: refused after an error and a cancelled notice.
    PlistValue a = area();
    a.set("width", PlistValue::real(301.5 / 300.0));
    ASSERT_EQ(setArea(*s, a), 0);
    EXPECT_EQ(s->startScanningWithParams(nullptr), -36);
    const auto sent = host_.notifications();
    ASSERT_EQ(types(sent), (std::vector<std::string>{kICANotificationTypeDeviceStatusError,
                                                     kICANotificationTypeTransactionCanceled}));
    EXPECT_EQ(sent[0].dictionary.find(kICAErrorKey)->asInteger(), -36);
    EXPECT_FALSE(s->scanBusyCommunication());

    // Without the host's device record nothing is sent and the scanner stays idle.
    s->setDeviceObjectInfo(nullptr);
    EXPECT_EQ(s->startScanningWithParams(nullptr), -36);
    EXPECT_EQ(host_.notifications().size(), sent.size());
    EXPECT_FALSE(s->scanBusyCommunication());
}

TEST_F(ScanRequestTest, HostCancelReplyEndsTheScanWithoutError) {
    auto s = scanner();
    ASSERT_TRUE(s);
    ASSERT_EQ(setArea(*s, area()), 0);
    host_.waitReply = -128;
    EXPECT_EQ(s->startScanningWithParams(nullptr), 0);
    EXPECT_EQ(types(host_.notifications()),
              std::vector<std::string>{kICANotificationTypeTransactionCanceled});
    // Once cancelled, later polls answer at once without asking the host.
    const auto count = host_.notifications().size();
    EXPECT_TRUE(s->CheckUserRequestCancel());
    EXPECT_EQ(host_.notifications().size(), count);
}

TEST_F(ScanRequestTest, NoticesAndJpegCompositions) {
    auto s = scanner();
    ASSERT_TRUE(s);
    s->NotifyError(-9912);
    s->feederNoPaperMsg();
    const auto sent = host_.notifications();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].dictionary.find(kICAErrorKey)->asInteger(), -9912);
    EXPECT_EQ(*sent[1].dictionary.find(kICANotificationSubTypeKey)->asString(),
              "kICAErrStrDFEmptyErr");
    host_.waitReply = -36;
    EXPECT_FALSE(s->CheckUserRequestCancel());    // another reply lets the scan go on
    EXPECT_FALSE(s->IsdeviceScanOutputIsJpeg());  // nothing requested yet
}

}  // namespace
