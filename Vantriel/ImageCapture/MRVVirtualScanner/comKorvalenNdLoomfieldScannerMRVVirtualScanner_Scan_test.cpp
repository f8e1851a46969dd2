// Scan requests: transfer format, size limits, host cancel and notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
    // Kept alive until the scan has returned. Without it no bands go out, as the last test shows.
    auto bands = std::make_unique<BandLibraryRoot>();
    auto s = scanner();
    ASSERT_TRUE(s);
    // The page's end waits on its job's changes: it sleeps in no polling steps.
    int sleeps = 0;
    s->setSleeperForTesting([&](std::chrono::duration<double>) { ++sleeps; });
    PlistValue a = area();
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    a.set("progressNotificationWithScanDataMaxBandSize", num(10000));  // 11 rows of 900 bytes
    ASSERT_EQ(setArea(*s, a), 0);
    const OSErr status = s->startScanningWithParams(nullptr);
    bands.reset();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(sleeps, 0);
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
    // The expected page is rendered at the transfer width, so its rows are 320 * 3 = 960 bytes
    // apart; the loop keeps the first 300 * 3 = 900 of each.
    const auto page = device_emulator::ImageSource().render(transfer, 1);
    std::vector<std::uint8_t> expected;
    for (std::size_t r = 0; r < 150; ++r)
        expected.insert(expected.end(), page.begin() + r * 960, page.begin() + r * 960 + 900);
    EXPECT_TRUE(delivered == expected);
    // The 14 band notices are not in this list, which holds the page end and then the scan end.
    EXPECT_EQ(types(host_.notifications()),
              (std::vector<std::string>{kICANotificationTypeScannerPageDone,
                                        kICANotificationTypeScannerScanDone}));
    // The password field of the request is wiped once the job has ended.
    const auto params = s->GetCurrentScanParams();
    EXPECT_EQ(std::string(params.sPassword, strnlen(params.sPassword, 128)), "");
    EXPECT_FALSE(s->scanBusyCommunication());
}

// Runs one scan per case on its own emulated USB device and checks the code that
// chooseImageComposition stored. Without image type support the bits are ignored, so 0x07 still
// gives the raw code 5 by the USB connection; 0x03 ends the same way, and 0x02 alone selects Vell,
// 0x45 in colour.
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
        // Each case swaps the global USB host before the scanner is made, so the scanner meets
        // this case's device.
        platform::usb::setHostForTesting(usb);
        auto s = scanner(20000, c.imageTypes);
        ASSERT_TRUE(s);
        ASSERT_EQ(setArea(*s, area(c.pixelType)), 0);
        const OSErr status = s->startScanningWithParams(nullptr);
        // For a device that offers no format the status is left unchecked; the composition can
        // still be read, because it is set before the job starts.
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
    // The half pixel keeps the product clear of a whole number: 301.5 is cut to 301, one over the
    // limit, and rounding in the division cannot bring it down to 300.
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
    // refuseBusyScan left the flag false, as it sets it only when a device record exists.
    EXPECT_FALSE(s->scanBusyCommunication());
}

// The reply -128 is the host's cancel. When it is read before the job starts, doScan is skipped,
// the result stays 0, and finishScan sends the cancel notice alone and returns 0.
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
    // The notice methods are called with no scan running: they send even when the scanner is idle.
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

TEST_F(ScanRequestTest, FeederCentresThePageAndAnEmptyFeederEndsTheScan) {
    // The feeder is 8.5 inches wide: a full-width page starts at 0, a 5 inch page at (8.5 - 5) / 2
    // = 1.75 inches, which is 2100 units.
    struct Case {
        double width;
        std::uint32_t originX;  // in 1/1200 inch
    } cases[] = {{8.5, 0}, {5.0, 2100}};
    for (const auto& c : cases) {
        // A new emulator per pass gives the second case a loaded feeder too.
        useEmulator({});  // one sheet each
        auto s = scanner();
        ASSERT_TRUE(s);
        selectUnit(*s, 3);
        PlistValue a = area();
        a.set("width", PlistValue::real(c.width));
        a.set("height", PlistValue::real(0.1));
        ASSERT_EQ(setArea(*s, a), 0);
        EXPECT_EQ(s->startScanningWithParams(nullptr), 0) << c.width;
        EXPECT_EQ(s->GetCurrentScanParams().scanMode, kMRVScanModeFeeder);
        EXPECT_EQ(s->GetCurrentScanParams().imageAreaOriginX, c.originX) << c.width;
    }

    // No sheet in the feeder: the device answers 1027.
    device_emulator::EmulatorConfig empty;
    empty.sheets = 0;
    useEmulator(empty);
    auto s = scanner();
    ASSERT_TRUE(s);
    selectUnit(*s, 3);
    ASSERT_EQ(setArea(*s, area()), 0);
    // host_ still holds the notices of the two scans above, so the count taken here marks where
    // this scan's own begin.
    const auto before = host_.notifications().size();
    // finishScan turns 1027 into -9912; the error notice expected below comes from
    // feederNoPaperMsg, not from NotifyError.
    EXPECT_EQ(s->startScanningWithParams(nullptr), -9912);
    auto sent = host_.notifications();
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(types(sent), (std::vector<std::string>{kICANotificationTypeDeviceStatusError,
                                                     kICANotificationTypeTransactionCanceled}));
    // The list compared above contains this type, so find_if cannot return the end and the result
    // may be dereferenced.
    const auto error = std::find_if(sent.begin(), sent.end(), [](const Sent& n) {
        return *n.dictionary.find(kICANotificationTypeKey)->asString() ==
               kICANotificationTypeDeviceStatusError;
    });
    // The subtype tells an empty feeder apart from other device errors of the same type.
    const auto* subType = error->dictionary.find(kICANotificationSubTypeKey);
    ASSERT_TRUE(subType);
    EXPECT_EQ(*subType->asString(), "kICAErrStrDFEmptyErr");
}

// The host callback calls start again from inside the first scan. That nested call must return
// without endScan, or it would clear the first scan's busy flag and buffers and the page would not
// finish normally.
TEST_F(ScanRequestTest, ASecondStartIsRefusedWhileTheFirstGoesOn) {
    auto s = scanner();
    ASSERT_TRUE(s);
    ASSERT_EQ(setArea(*s, area()), 0);
    OSErr second = 0;
    host_.onWaitedNotification = [&] {
        // Once second holds -36, later callbacks do nothing, so one refused start is tested.
        if (second == 0) second = s->startScanningWithParams(nullptr);
    };
    EXPECT_EQ(s->startScanningWithParams(nullptr), 0);
    // The callback refers to locals of this test, while host_ belongs to the fixture and outlives
    // them.
    host_.onWaitedNotification = nullptr;
    EXPECT_EQ(second, -36);
    const auto sent = types(host_.notifications());
    // The refused start's error and cancel notices, then the first scan's page and scan end.
    EXPECT_EQ(sent,
              (std::vector<std::string>{
                  kICANotificationTypeDeviceStatusError, kICANotificationTypeTransactionCanceled,
                  kICANotificationTypeScannerPageDone, kICANotificationTypeScannerScanDone}));
    EXPECT_FALSE(s->scanBusyCommunication());
}

TEST_F(ScanRequestTest, FullPlatenWidthScans) {
    // 8.5 inches at 300 dpi: the transfer width rounded up to the width base passes the
    // platen's 10200 units.
    BandLibraryRoot bands;
    auto s = scanner();
    ASSERT_TRUE(s);
    PlistValue a = area();
    a.set("width", PlistValue::real(8.5));
    a.set("height", PlistValue::real(0.1));
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    ASSERT_EQ(setArea(*s, a), 0);
    EXPECT_EQ(s->startScanningWithParams(nullptr), 0);
    // 2550 pixels round up to 2560, a multiple of 32, which is 10240 units of 1/1200 inch against
    // the platen's 10200.
    EXPECT_GT(s->GetCurrentScanParams().transferAreaWidth, 10200u);
    // The 10 padding pixels are cut off again: 2550 pixels by 30 rows by 3 bytes is 229500.
    EXPECT_EQ(bandBytes(host_.notifications()).size(), 2550u * 30u * 3u);
}

// Gray samples to rows of bits, first pixel in the high bit, set above the threshold.
std::vector<std::uint8_t> packed(const std::vector<std::uint8_t>& gray, std::size_t width,
                                 std::int32_t threshold) {
    // Rows end on whole bytes: 8 pixels take 1 byte, 10 take 2 with the last 6 bits left 0.
    const std::size_t rowBytes = (width + 7) / 8;
    std::vector<std::uint8_t> out(gray.size() / width * rowBytes, 0);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        // A sample equal to the threshold stays 0, so 128 at a threshold of 128 is a clear bit.
        if (gray[i] <= threshold) continue;
        const std::size_t row = i / width, x = i % width;
        // Pixel 9 lands in byte 1 of its row as 0x80 >> 1 = 0x40.
        out[row * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

TEST_F(ScanRequestTest, BlackAndWhiteBandsOfEightAndTenPixels) {
    BandLibraryRoot bands;
    for (const std::uint32_t width : {8u, 10u}) {
        auto s = scanner();
        ASSERT_TRUE(s);
        PlistValue a = area(0);
        a.set("ICAP_BITDEPTH", dict({{"value", num(1)}}));
        a.set("ICAP_THRESHOLD", dict({{"value", num(128)}}));
        // 0.001 inch adds 0.3 of a pixel at 300 dpi, so 8 and 10 do not fall to 7 and 9 when the
        // product is cut to whole pixels.
        a.set("width", PlistValue::real(width / 300.0 + 0.001));
        a.set("progressNotificationWithScanData", PlistValue::boolean(true));
        ASSERT_EQ(setArea(*s, a), 0);
        const auto before = host_.notifications().size();
        ASSERT_EQ(s->startScanningWithParams(nullptr), 0);
        auto sent = host_.notifications();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(s->uiScanReqInforParam().width, width);
        // Both widths are sent as 32 pixel rows, of which the first 8 or 10 samples count.
        const auto gray = sourcePage(32, width, 150, 1);
        EXPECT_EQ(bandBytes(sent), packed(gray, width, s->bwThreshold())) << width;
        for (const auto& n : sent) {
            if (const auto* row = n.dictionary.find("ICAImageBytesPerRow")) {
                EXPECT_EQ(*row->asInteger(), (width + 7) / 8);
                EXPECT_EQ(*n.dictionary.find("ICAImageBitsPerPixel")->asInteger(), 1);
            }
        }
    }
}

// Makes the same progress request as the first test but with no BandLibraryRoot. The missing
// library is no error: the scan still returns 0 and sends its page end and scan end.
TEST_F(ScanRequestTest, WithoutTheBandLibraryProgressGoesOutWithoutBands) {
    auto s = scanner();
    ASSERT_TRUE(s);
    PlistValue a = area();
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    ASSERT_EQ(setArea(*s, a), 0);
    EXPECT_EQ(s->startScanningWithParams(nullptr), 0);
    EXPECT_TRUE(bandBytes(host_.notifications()).empty());
    EXPECT_EQ(types(host_.notifications()),
              (std::vector<std::string>{kICANotificationTypeScannerPageDone,
                                        kICANotificationTypeScannerScanDone}));
}

}  // namespace
