// Scan jobs through the real transports against the device emulator: loopback HTTP with the
// network connection, and the USB double with the USB connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/ScanExecute/testing/MRVScanTestSupport.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using device_emulator::DeviceEmulator;
using device_emulator::EmulatorConfig;
using device_emulator::Transport;
using mrv_scan_test::join;
using mrv_scan_test::kBegin;
using mrv_scan_test::kCancel;
using mrv_scan_test::kEnd;
using mrv_scan_test::kPage;
using mrv_scan_test::RecordingUI;
using mrv_scan_test::repeat;
using mrv_scan_test::scanRequest;
using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Bytes = std::vector<std::uint8_t>;

// The same location goes into the USB double's attach and into the device record; the two must
// agree for the connection to find the device.
constexpr std::uint32_t kLocation = 0x14500000;

// The emulator's log as the fake scanner names the commands.
std::string sequenceOf(const DeviceEmulator& device) {
    // Walks the log in the order it was recorded, so the result can be compared as one string with
    // a scenario's expected sequence.
    std::string out;
    for (const auto& record : device.commands()) {
        std::string name = record.name;
        // The emulator logs both forms of Initialize under one name and tells them apart by the
        // field text; the expected sequences spell the cancelling form as a command of its own.
        if (name == "Initialize" && record.fields == "cancel") name = "InitializeCancel";
        // On the first pass out is empty, and no leading space may result: the address book test
        // compares the whole string with "PabDownload".
        out = join({out, name});
    }
    return out;
}

// One device behind one transport, and an engine on it.
class EmulatedScanner {
public:
    // The front end is started or attached before the engine is built, and the caller's record is
    // completed here with the type and address that lead to it. The caller needs to set only the
    // other fields, such as isUseWakeup.
    EmulatedScanner(Transport transport, EmulatorConfig config, _MRVDeviceInfor record)
        : device_(std::move(config)) {
        if (transport == Transport::Network) {
            http_ = std::make_unique<device_emulator::HttpFrontEnd>(device_);
            std::string error;
            const auto port = http_->start(0, false, &error);
            EXPECT_TRUE(port) << error;
            record.type = kMRVDeviceTypeNetwork;
            std::snprintf(record.ip, sizeof record.ip, "127.0.0.1:%u", port.value_or(1));
        } else {
            host_ = std::make_shared<platform::usb::testing::FakeHost>();
            // This replaces the USB host for the whole process, not just for this object, which is
            // why the destructor has to put it back.
            platform::usb::setHostForTesting(host_);
            usb_ = std::make_unique<device_emulator::UsbFrontEnd>(device_);
            usb_->attach(*host_, kLocation);
            record.type = kMRVDeviceTypeUSB;
            record.usbLocationID = kLocation;
        }
        engine_ = std::make_unique<Engine>(record);
        // Counts the pauses between retries instead of sleeping. The hook keeps this pointer; the
        // unique_ptr members and the declared destructor rule out copying and moving, so the
        // pointer stays good.
        engine_->setRetryPauseForTesting([this] { ++pauses; });
    }
    // The engine goes first, while the front end it talks to is still there. Only then is the HTTP
    // server stopped and the process-wide USB host reset, so that the next test starts without
    // this one's double.
    ~EmulatedScanner() {
        engine_.reset();
        if (http_) http_->stop();
        if (host_) platform::usb::setHostForTesting(nullptr);
    }

    Engine& engine() { return *engine_; }
    // Valid only for a scanner built with Transport::Usb; with the network transport usb_ is null.
    void pressButton() { usb_->pressScanButton(); }
    DeviceEmulator& device() { return device_; }
    int pauses = 0;

private:
    // Declared first and so destroyed last: both front ends are built on a reference to this
    // device.
    DeviceEmulator device_;
    std::unique_ptr<device_emulator::HttpFrontEnd> http_;
    std::shared_ptr<platform::usb::testing::FakeHost> host_;
    std::unique_ptr<device_emulator::UsbFrontEnd> usb_;
    std::unique_ptr<Engine> engine_;
};

// One scan job and what it must lead to. The expectations hold for both transports, so nothing
// specific to USB or HTTP belongs in here.
struct Scenario {
    const char* name;
    std::int32_t composition;
    std::int32_t scanMode;
    std::uint32_t sheets;
    // Texts for parseFaultRule: a command name, then the kind of fault and its limits. "Read short
    // after=1" lets the first Read through and cuts the second, so the sequence stops after two
    // Reads.
    std::vector<std::string> faults;
    // May be null. It runs before the engine exists, because the record is copied into the scanner
    // at construction.
    std::function<void(RecordingUI&, _MRVDeviceInfor&)> setup;
    std::int32_t result;
    std::string sequence;
    // Pauses fall between attempts, so three refused reservations make two pauses.
    int pauses;
    // Pages that arrived up to their finish flag; a page cancelled midway counts as none.
    int pages;
};

// A default page is 40 x 10 pixels of one byte, 400 bytes, which the delegate's default band size
// splits into three Reads. This must stay above kScenarios, whose initialization reads it.
const std::string kReads = "ReadBlockHeader Read Read Read";

// A job that ends early after the reservation was granted finishes with kCancel in place of kEnd,
// whether the user cancelled (result 0) or something failed. Three refused reservations end
// without either tail, as nothing was reserved. BusyRetries shows the pause count: two busy
// answers to WakeUp and two to TestUnitReady make three sends of each and 2 + 2 = 4 pauses. In the
// feeder case a TestUnitReady follows each sheet and finds out whether another one is waiting.
const Scenario kScenarios[] = {
    {"RawFlatbedPage", 0x02, 0, 1, {}, nullptr, 0, join({kBegin, kPage, kReads, kEnd}), 0, 1},
    {"FeederThreeSheets",
     0x02,
     1,
     3,
     {},
     nullptr,
     0,
     join({kBegin, repeat(join({kPage, kReads, "TestUnitReady"}), 3), kEnd}),
     0,
     3},
    {"FeederWithoutPaper", 0x02, 1, 0, {}, nullptr, 1027, join({kBegin, kCancel}), 0, 0},
    {"CancelMidPage",
     0x02,
     0,
     1,
     {},
     [](RecordingUI& ui, _MRVDeviceInfor&) { ui.cancelAtPiece = 1; },
     0,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel}),
     0,
     0},
    {"ReservationConflictThreeTimes",
     0x02,
     0,
     1,
     {"ReserveUnit conflict times=3"},
     nullptr,
     1008,
     "ReserveUnit ReserveUnit ReserveUnit",
     2,
     0},
    {"BusyRetries",
     0x02,
     0,
     1,
     {"WakeUp busy times=2", "TestUnitReady busy times=2"},
     [](RecordingUI&, _MRVDeviceInfor& record) { record.isUseWakeup = 1; },
     0,
     join({"WakeUp WakeUp WakeUp ReserveUnit Inquiry TestUnitReady TestUnitReady TestUnitReady",
           kPage, kReads, kEnd}),
     4,
     1},
    {"ReadReplyCut",
     0x02,
     0,
     1,
     {"Read short after=1"},
     nullptr,
     1000,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel}),
     0,
     0},
    {"BadReplyStatus",
     0x02,
     0,
     1,
     {"Read wrong after=1"},
     nullptr,
     1000,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel}),
     0,
     0},
    {"ScanRefused",
     0x02,
     0,
     1,
     {"Scan status=0x24"},
     nullptr,
     1012,
     join({kBegin, kPage, kCancel}),
     0,
     0},
};

struct Run {
    Transport transport;
    Scenario scenario;
};

class EmulatorScanJob : public ::testing::TestWithParam<Run> {};

// Runs one scenario on one transport, then checks the job from both sides: the device's own log
// and reservation state, and the pieces the delegate recorded.
TEST_P(EmulatorScanJob, SendsTheCommandsAndDeliversThePages) {
    const Scenario& s = GetParam().scenario;
    EmulatorConfig config;
    config.sheets = s.sheets;
    for (const std::string& text : s.faults) {
        std::string error;
        auto rule = device_emulator::parseFaultRule(text, &error);
        // A rule that does not parse stops the test here; otherwise the job would run without its
        // fault and fail in a misleading way.
        ASSERT_TRUE(rule) << error;
        config.faults.push_back(*rule);
    }
    _MRVDeviceInfor record{};
    RecordingUI ui;
    // Has to come before the scanner is built, which takes its own copy of the record.
    if (s.setup) s.setup(ui, record);
    EmulatedScanner scanner(GetParam().transport, config, record);

    EXPECT_EQ(scanner.engine().doScan_withDelegateUI(scanRequest(s.composition, s.scanMode), &ui),
              s.result);
    EXPECT_EQ(sequenceOf(scanner.device()), s.sequence);
    EXPECT_EQ(scanner.pauses, s.pauses);
    // Holds for each outcome in the table: released after success, after a cancel and after a
    // failure, or not granted at all.
    EXPECT_FALSE(scanner.device().reserved());

    // Complete pages are the emulator's rows, unchanged.
    const device_emulator::PageGeometry geometry{40, 10, 1, 0, 0, false};
    const auto pages = ui.pages();
    int complete = 0;
    for (const auto& piece : ui.pieces) complete += piece.finish ? 1 : 0;
    // Fatal, because the loop below indexes pages by this count.
    ASSERT_EQ(complete, s.pages);
    for (int page = 0; page < s.pages; ++page) {
        // The emulator numbers its sheets from 1, so index 0 is compared with sheet 1.
        EXPECT_EQ(pages[page], device_emulator::ImageSource().render(geometry, page + 1))
            << "page " << page + 1;
    }
}

// Pairs each of the nine scenarios with both transports, which makes 18 tests.
std::vector<Run> runs() {
    std::vector<Run> out;
    for (const Transport t : {Transport::Network, Transport::Usb}) {
        for (const Scenario& s : kScenarios) out.push_back({t, s});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    BothTransports, EmulatorScanJob, ::testing::ValuesIn(runs()), [](const auto& info) {
        // The prefix keeps the names unique, as each scenario appears twice: Net_RawFlatbedPage
        // and Usb_RawFlatbedPage.
        return std::string(info.param.transport == Transport::Network ? "Net_" : "Usb_") +
               info.param.scenario.name;
    });

class EmulatorTransfers : public ::testing::TestWithParam<Transport> {};

// Thirty rows in blocks of seven make four full blocks and a last one of two rows. With the block
// sizes unknown, the engine must find each end from the device's replies.
TEST_P(EmulatorTransfers, VellBlocksInRandomReadSizesDecodeToTheRows) {
    EmulatorConfig config;
    config.blockRows = 7;
    config.blockSizeKnown = false;
    EmulatedScanner scanner(GetParam(), config, _MRVDeviceInfor{});
    RecordingUI ui;
    std::mt19937 random(7);
    // Sizes run from 1 to 700; the 1 + keeps out a zero-byte Read. The fixed seed makes each run
    // use the same sizes.
    for (int i = 0; i < 64; ++i) ui.bandSizes.push_back(1 + random() % 700);
    ASSERT_EQ(scanner.engine().doScan_withDelegateUI(scanRequest(0x45, 0, 96, 30), &ui), 0);
    const device_emulator::PageGeometry geometry{96, 30, 3, 0, 0, false};
    // Three bytes a pixel give 96 x 3 = 288 bytes a row and 8640 for the page.
    EXPECT_EQ(ui.pages(), std::vector<Bytes>{device_emulator::ImageSource().render(geometry, 1)});
    EXPECT_TRUE(ui.pieces.front().first);
    EXPECT_TRUE(ui.pieces.back().finish);
}

TEST_P(EmulatorTransfers, JpegBytesArriveUnchanged) {
    EmulatedScanner scanner(GetParam(), EmulatorConfig{}, _MRVDeviceInfor{});
    RecordingUI ui;
    ui.jpeg = true;
    ui.bandSize = 1000;
    ASSERT_EQ(scanner.engine().doScan_withDelegateUI(scanRequest(0x10, 0, 64, 48), &ui), 0);
    const auto pages = ui.pages();
    ASSERT_EQ(pages.size(), 1u);
    // Guards the indexing from both ends below.
    ASSERT_GT(pages[0].size(), 4u);
    // A JPEG stream opens with the marker FF D8 and closes with FF D9, so finding both shows that
    // neither the first nor the last Read lost bytes.
    EXPECT_EQ(pages[0][0], 0xFF);
    EXPECT_EQ(pages[0][1], 0xD8);
    EXPECT_EQ(pages[0][pages[0].size() - 2], 0xFF);
    EXPECT_EQ(pages[0].back(), 0xD9);
}

TEST_P(EmulatorTransfers, DeviceInformationAndSettingPage) {
    EmulatedScanner scanner(GetParam(), EmulatorConfig{}, _MRVDeviceInfor{});
    comKorvalenNdLoomfieldScannerMRVDeviceCapacity capacity;
    ASSERT_TRUE(scanner.engine().getDeviceInformation(&capacity));
    EXPECT_EQ(capacity.measureUnitDivisor(), 1200);
    // In units of 1/1200 inch: 10200 / 1200 = 8.5 inches, the Letter width used in kFullWidth.
    EXPECT_EQ(capacity.maxSizeFlatbedX(), 10200);
    EXPECT_EQ(capacity.deviceSupportedImageType(), 7);
    _MRVEventScanSettingPage page{};
    _MRVEventScanSettingExtendedPage extended{};
    bool paper = false;
    EXPECT_EQ(scanner.engine().getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                  &page, &extended, &paper),
              0);
    EXPECT_TRUE(paper);
}

// An address with its zone, through the loopback: the device reads the Host field strictly.
TEST(EmulatorNetwork, ScopedIPv6AddressIsSentInTheFormADeviceReads) {
    // Built by hand instead of through EmulatedScanner, which writes only the IPv4 loopback
    // address into the record.
    DeviceEmulator device(EmulatorConfig{});
    device_emulator::HttpFrontEnd http(device);
    std::string error;
    // The second argument is true here and false for the IPv4 scanner above; it goes with the IPv6
    // address this test connects to.
    const auto port = http.start(0, true, &error);
    ASSERT_TRUE(port) << error;
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeNetwork;
    // The zone as an index: a name is looked up only for link-local addresses.
    std::snprintf(record.ip, sizeof record.ip, "[::1%%1]:%u", *port);
    Engine engine(record);
    comKorvalenNdLoomfieldScannerMRVDeviceCapacity capacity;
    EXPECT_TRUE(engine.getDeviceInformation(&capacity));
    EXPECT_EQ(capacity.measureUnitDivisor(), 1200);
    http.stop();
}

TEST_P(EmulatorTransfers, AddressBookDownloadIsDecrypted) {
    EmulatedScanner scanner(GetParam(), EmulatorConfig{}, _MRVDeviceInfor{});
    _MRVCommandPABDOWNLOADParam param{};
    param.version = 3;
    Bytes out;
    ASSERT_EQ(scanner.engine().RunCommand_PABDOWNLOAD_outData(param, &out), 0);
    // The plain reply: a 4-byte big-endian length, then the book image it names.
    ASSERT_GE(out.size(), 4u + 14u);
    // Only the first byte is widened by hand: shifted by 24 as an int it could reach the sign bit.
    // As an example, 00 00 01 2C gives 300.
    const std::uint32_t length =
        (std::uint32_t{out[0]} << 24) | (out[1] << 16) | (out[2] << 8) | out[3];
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 4 + length),
              scanner.device().addressBook().image());
    // The download needs no reservation around it: it is the one command the device sees.
    EXPECT_EQ(sequenceOf(scanner.device()), "PabDownload");
}

INSTANTIATE_TEST_SUITE_P(BothTransports, EmulatorTransfers,
                         ::testing::Values(Transport::Network, Transport::Usb),
                         [](const auto& info) {
                             return std::string(info.param == Transport::Network ? "Net" : "Usb");
                         });

// Whole-width pages as the scanner device module asks for them: the transfer width is rounded
// up to the width base, past the platen for Letter; the extra columns arrive as padding.
struct FullWidthCase {
    const char* name;
    double width, height;  // in the length unit
    std::int32_t lengthUnit;
    std::uint32_t dpi;
    // imageWidth is the page's own width; transferWidth is what the device sends for each row,
    // padding included.
    std::uint32_t imageWidth, transferWidth, height_;  // pixels
};

// Letter at 300 dpi is 8.5 x 300 = 2550 pixels, rounded up to 2560; A4 at 100 dpi is 826.77, cut
// to 826 and then rounded up to 832. The transfer widths here are multiples of 32. A4 at 600 dpi
// already falls on one (4960 = 155 x 32), so that case has no padding columns.
const FullWidthCase kFullWidth[] = {
    {"Letter100", 8.5, 11, kMRVScanLengthUnitInch, 100, 850, 864, 1100},
    {"Letter300", 8.5, 11, kMRVScanLengthUnitInch, 300, 2550, 2560, 3300},
    {"Letter600", 8.5, 11, kMRVScanLengthUnitInch, 600, 5100, 5120, 6600},
    {"A4At100", 21.0, 29.7, kMRVScanLengthUnitCentimetre, 100, 826, 832, 1169},
    {"A4At300", 21.0, 29.7, kMRVScanLengthUnitCentimetre, 300, 2480, 2496, 3507},
    {"A4At600", 21.0, 29.7, kMRVScanLengthUnitCentimetre, 600, 4960, 4960, 7014},
};

class EmulatorFullWidth : public ::testing::TestWithParam<FullWidthCase> {};

// Takes the path of a real request: capacity from the device, parameters from the capacity, sizes
// from the parameters, then the scan.
TEST_P(EmulatorFullWidth, PageArrivesWholeWithPaddedColumns) {
    const FullWidthCase& c = GetParam();
    EmulatedScanner scanner(Transport::Network, EmulatorConfig{}, _MRVDeviceInfor{});
    comKorvalenNdLoomfieldScannerMRVDeviceCapacity capacity;
    ASSERT_TRUE(scanner.engine().getDeviceInformation(&capacity));
    _MRVScanParams params;
    comKorvalenNdLoomfieldScannerMRVUtility::
        initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
            &params, capacity.basicMeasureUnit(), capacity.measureUnitDivisor(),
            capacity.transferWidthBase());
    // The limit has to be in the same unit as the requested area, since the size calculation is
    // told one unit for both.
    const MRVSizeDouble max = c.lengthUnit == kMRVScanLengthUnitInch
                                  ? capacity.maxSizeFlatbedInInch()
                                  : capacity.maxSizeFlatbedInCM();
    __RectInt pixels{};
    ASSERT_TRUE(
        comKorvalenNdLoomfieldScannerMRVUtility::
            caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
                c.dpi, {0, 0, c.width, c.height}, c.lengthUnit, max, c.dpi, &pixels, &params));
    // One byte a pixel, which is why the page size checked below is simply width times height.
    params.imageComposition = 0x02;
    const _MRVOutputImageInfor info =
        comKorvalenNdLoomfieldScannerMRVUtility::getOutPutImageInfor(&params);
    // Fatal, because the padding loop takes its bounds from these numbers.
    ASSERT_EQ(info.imageArea_bitmapPixelWidth, c.imageWidth);
    ASSERT_EQ(info.tran_bitmapPixelWidth, c.transferWidth);
    ASSERT_EQ(info.tran_bitmapPixelHeight, c.height_);

    RecordingUI ui;
    // Large bands keep the exchanges few: Letter at 600 dpi is 5120 x 6600 = 33,792,000 bytes, 129
    // bands of 262,144.
    ui.bandSize = 0x40000;
    ASSERT_EQ(scanner.engine().doScan_withDelegateUI(params, &ui), 0);
    const auto pages = ui.pages();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), std::size_t{c.transferWidth} * c.height_);
    // Gathered into one flag so that a bad page gives one failure and not one for each pixel. With
    // no padding columns the inner loop does not run and the flag stays true.
    bool padded = true;
    for (std::size_t row = 0; row < c.height_; ++row) {
        for (std::size_t x = c.imageWidth; x < c.transferWidth; ++x) {
            padded = padded && pages[0][row * c.transferWidth + x] == 0xFF;
        }
    }
    EXPECT_TRUE(padded);
}

INSTANTIATE_TEST_SUITE_P(LetterAndA4, EmulatorFullWidth, ::testing::ValuesIn(kFullWidth),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorUsb, ScanButtonWaitReturnsOnThePress) {
    EmulatedScanner scanner(Transport::Usb, EmulatorConfig{}, _MRVDeviceInfor{});
    std::thread press([&] {
        // Gives the main thread time to enter the wait, so that the press arrives while it is
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        scanner.pressButton();
    });
    // Not fatal on purpose: leaving the test before join would destroy a running thread object,
    // which ends the program.
    EXPECT_TRUE(scanner.engine().GetInterruptEventScanToPC());
    press.join();
}

}  // namespace
