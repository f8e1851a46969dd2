// Scan requests: transfer format, size limits, host cancel and notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vantriel/testing/ScanRequestFixture.h"

using namespace scan_request_testing;

namespace {

class ScanRequestTest : public ScanRequestFixture {};

TEST_F(ScanRequestTest, ColourRawScanOverUsbDeliversTheImageAreaInBands) {
    auto bands = std::make_unique<BandLibraryRoot>();
    auto s = scanner();
    ASSERT_TRUE(s);
    PlistValue a = area();
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    a.set("progressNotificationWithScanDataMaxBandSize", num(10000));  // 11 rows of 900 bytes
    ASSERT_EQ(setArea(*s, a), 0);
    const OSErr status = s->startScanningWithParams(nullptr);
    bands.reset();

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
