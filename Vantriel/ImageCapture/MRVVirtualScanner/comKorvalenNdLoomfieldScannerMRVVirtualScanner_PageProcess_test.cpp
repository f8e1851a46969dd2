// The page hand-off: the page job's actions from the process order, feeder page turns, JPEG
// pages through the device decoder and their size checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Vantriel/ImageCapture/MRVTransferRows.h"
#include "Vantriel/testing/ScanRequestFixture.h"

using namespace scan_request_testing;

namespace {

// In the expected lists below exposure shows up as action 1, sharpness as 0 and scaling as 2.
const PlistValue kExposure = dict({{"type", str("kIPProcessIDExposure")},
                                   {"defaultBkgRemoval", num(1)}});
// A filter of 3 by 3 with its centre at 1, 1, which is why the sharpness table is expected to hold
// 9 entries.
const PlistValue kSharpness = dict({{"type", str("kIPProcessIDSharpness")},
                                    {"sharpnessFilterWidth", num(3)},
                                    {"sharpnessFilterHeight", num(3)},
                                    {"sharpnessFilterCenterX", num(1)},
                                    {"sharpnessFilterCenterY", num(1)}});
const PlistValue kScale = dict({{"type", str("kIPProcessIDScale")}});

// Wraps the steps as the order list of a single model. A name other than the fixture's model gives
// a list in which the scanner finds no steps.
PlistValue order(PlistValue::Array steps, const std::string& model = kModel) {
    return dict({{"DevicesIPOrder",
                  array({dict({{"ModelName", str(model)}, {"IPOrder", array(std::move(steps))}})})}});
}

class PageProcessTest : public ScanRequestFixture {
protected:
    // The model's tone and sharpness tables as the module ships them.
    void addModelTables() {
        for (const char* name : {"AutoExposureLUTs", "SharpnessFilterKernels"}) {
            auto list = PlistValue::readFile(
                mfp::testing::SourcePath(std::string(VANTRIEL_RESOURCES "/") + name + ".plist"));
            // A failed assertion leaves this helper but not the test that called it, so the name
            // is printed to show which table was missing.
            ASSERT_TRUE(list) << name;
            ASSERT_TRUE(bundle_.addPropertyList(name, *list));
        }
    }
    // A scan of the fixture's area at the resolution, leaving the scanner's page geometry.
    void scanOnce(VirtualScanner& s, PlistValue a) {
        // The whole scan is run because the tests then prepare page jobs directly, and those read
        // the geometry that the scan leaves in the scanner.
        ASSERT_EQ(setArea(s, std::move(a)), 0);
        ASSERT_EQ(s.startScanningWithParams(nullptr), 0);
    }
};

// Prepares a page job for different process orders and compares its actions and parameters. The
// cases cover order, a scale step that is missing or not needed, and entries that are incomplete
// or belong to another model.
TEST_F(PageProcessTest, ProcessOrderGivesTheActionList) {
    addModelTables();
    // A step without a type ends the walk through the list, so the sharpness step behind it must
    // not show up.
    PlistValue noType = dict({{"sharpnessFilterWidth", num(3)}});
    // Sharpness without its centre Y is left out, yet the exposure step after it still counts: one
    // unusable step doesn't end the list.
    PlistValue noCentreY = kSharpness;
    noCentreY.asDictionary()->erase("sharpnessFilterCenterY");
    struct Case {
        const char* name;
        PlistValue list;
        bool scale;
        std::vector<std::int64_t> actions;
    } cases[] = {
        {"exposure, sharpness", order({kExposure, kSharpness}), false, {1, 0}},
        {"scaling not listed goes first", order({kExposure, kSharpness}), true, {2, 1, 0}},
        {"listed scaling keeps its place", order({kExposure, kScale, kSharpness}), true, {1, 2, 0}},
        {"scale step without scaling", order({kScale, kExposure}), false, {1}},
        {"a step without type ends the list", order({kExposure, noType, kSharpness}), false, {1}},
        {"empty step skipped, sharpness without centre Y", order({dict({}), noCentreY, kExposure}),
         false, {1}},
        {"another model", order({kExposure, kSharpness}, "Other"), false, {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(bundle_.addPropertyList("IP_Order_ScanDriver", c.list));
        // A new scanner for every case, so no page count or geometry is carried over from the one
        // before.
        auto s = scanner();
        ASSERT_TRUE(s);
        PlistValue a = area();
        // The model scans at 300 dpi only: 150 dpi needs scaling.
        if (c.scale) a.set("ICAP_XRESOLUTION", dict({{"value", num(150)}}));
        scanOnce(*s, a);
        auto job = s->prepareKEL_AtTheBeginOfEachPage_withSettings(s->GetCurrentScanParams());
        ASSERT_TRUE(job) << c.name;
        EXPECT_EQ(job->mEngineActionList(), c.actions) << c.name;
        const auto& params = *job->mImageInfor();
        EXPECT_EQ(params.colorType(), 4) << c.name;
        // The input width stays 300 with or without scaling, as the scan itself runs at 300 dpi.
        // Just the output width halves to 150.
        EXPECT_EQ(params.inWidth(), 300u) << c.name;
        EXPECT_EQ(params.outWidth(), c.scale ? 150u : 300u) << c.name;
        // Sharpness parameters may be filled in only along with action 0. Without it the width
        // must stay 0 and the table empty.
        const bool sharp = std::count(c.actions.begin(), c.actions.end(), 0) == 1;
        EXPECT_EQ(params.sharpnessFilterWidth(), sharp ? 3u : 0u) << c.name;
        EXPECT_EQ(params.sharpnessTable().size(), sharp ? 9u : 0u) << c.name;
        if (std::count(c.actions.begin(), c.actions.end(), 1) == 1) {
            // Three tables of 256 entries, one for each colour channel of 8 bits.
            EXPECT_EQ(params.exposureLutTable().size(), 3u * 256u) << c.name;
        }
    }
}

// Checks angle and side swap for two pages in a row, so that duplex shows a front and a back. The
// two keys differ in some simplex cases to prove that the odd one is used for both pages: 6 and 1
// must give 270 twice.
TEST_F(PageProcessTest, FeederPagesTurnByTheirOrientation) {
    struct Case {
        const char* name;
        bool feeder;
        bool duplex;
        std::int64_t odd, even;
        bool raw;
        // The model's option and the device's report are set apart, as the extra turn of the back
        // side needs both. With the option on and a report of 0, the back page still turns to 180.
        bool modelBackSide;
        std::uint8_t deviceBackSide;
        std::vector<std::int32_t> angles;  // pages 1, 2
        // True for the quarter turns 90 and 270. A page turned by 180 keeps its width and height.
        bool swapped;
    } cases[] = {
        {"simplex feeder 6", true, false, 6, 1, false, false, 0, {270, 270}, true},
        {"simplex feeder 8", true, false, 8, 8, false, false, 0, {90, 90}, true},
        {"simplex feeder 3", true, false, 3, 1, false, false, 0, {180, 180}, false},
        {"duplex upright", true, true, 1, 1, false, false, 0, {0, 180}, false},
        {"duplex 3 and 3", true, true, 3, 3, false, false, 0, {180, 0}, false},
        {"duplex, device gives its back side", true, true, 1, 1, false, true, 1, {0, 0}, false},
        {"duplex, device reports none", true, true, 1, 1, false, true, 0, {0, 180}, false},
        {"flatbed never", false, false, 6, 6, false, false, 0, {0, 0}, false},
        {"raw format", true, false, 6, 6, true, false, 0, {0, 0}, false},
    };
    for (const auto& c : cases) {
        device_emulator::EmulatorConfig config;
        config.backSideDirection = c.deviceBackSide;
        useEmulator(config);
        ModelOptions options;
        options.backSideDirection = c.modelBackSide;
        auto s = scanner(options);
        ASSERT_TRUE(s);
        PlistValue a = area();
        a.set("oddPageOrientation", num(c.odd));
        a.set("evenPageOrientation", num(c.even));
        if (c.raw) a.set("document format", str(kICUTTypeRaw));
        scanOnce(*s, a);
        auto settings = s->GetCurrentScanParams();
        // Source and duplex are changed in a copy of the settings after the scan, so the cases
        // need no feeder scan of their own.
        settings.scanMode = c.feeder ? kMRVScanModeFeeder : kMRVScanModeFlatbed;
        settings.duplex = c.duplex ? 1 : 0;
        // The page number is counted by the scanner at each call, so the two calls must follow
        // each other. For "duplex 3 and 3" page 1 gives 180, and page 2 gives 180 + 180, which
        // wraps to 0.
        for (std::size_t page = 0; page < c.angles.size(); ++page) {
            auto job = s->prepareKEL_AtTheBeginOfEachPage_withSettings(settings);
            ASSERT_TRUE(job);
            const auto& params = *job->mImageInfor();
            EXPECT_EQ(params.rotateAngle(), c.angles[page]) << c.name << " page " << page + 1;
            EXPECT_EQ(s->needSwapPageSizeForRotate(), c.swapped) << c.name;
            // The area is 300 by 150, so a swapped page goes in 150 wide and comes out 300 high.
            EXPECT_EQ(params.inWidth(), c.swapped ? 150u : 300u) << c.name;
            EXPECT_EQ(params.outHeight(), c.swapped ? 300u : 150u) << c.name;
        }
    }
}

// Mean absolute difference of two equal-sized pages.
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // The second page is read up to the length of the first, so callers compare the sizes
    // beforehand. Two empty pages give 0 and avoid a division by zero.
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

// Runs whole scans of JPEG pages whose real size matches or differs from the announced 320 by 150
// pixels, and checks the status, the delivered bytes and the last notification.
TEST_F(PageProcessTest, JpegPagesGoThroughTheDeviceDecoder) {
    BandLibraryRoot bands;
    struct Case {
        const char* name;
        // Added to the size of the device's JPEG. With -16 the page is 304 wide and would still
        // cover the area of 300, but is refused because differences aren't accepted. With -32 it
        // is 288 wide and the area shrinks to that.
        std::int32_t widthChange, heightChange;
        bool accept;
        // In the last case the real height is 150 + 8 = 158, above the limit of 150, so the page
        // fails although differences are accepted.
        std::int64_t maxHeight;
        OSErr status;
        std::uint32_t width, height;  // of the delivered page
    } cases[] = {
        {"window size", 0, 0, false, 20000, 0, 300, 150},
        {"16 narrower, refused", -16, 0, false, 20000, -9903, 0, 0},
        {"32 narrower, accepted at its real size", -32, 0, true, 20000, 0, 288, 150},
        {"accepted but over the limits", 0, 8, true, 150, -9903, 0, 0},
    };
    for (const auto& c : cases) {
        device_emulator::EmulatorConfig config;
        config.formats = 4;
        // A high quality keeps the coding loss small enough for the comparison with the source
        // page below.
        config.jpegQuality = 95;
        config.jpegSizeChange[0] = c.widthChange;
        config.jpegSizeChange[1] = c.heightChange;
        useEmulator(config);
        ModelOptions options;
        options.imageTypes = true;
        options.acceptSizeDifference = c.accept;
        options.maxHeight = c.maxHeight;
        auto s = scanner(options);
        ASSERT_TRUE(s);
        PlistValue a = area();
        a.set("progressNotificationWithScanData", PlistValue::boolean(true));
        ASSERT_EQ(setArea(*s, a), 0);
        // Notifications sent before the scan are counted here and cut off below, so just those of
        // the scan itself are judged.
        const auto before = host_.notifications().size();
        EXPECT_EQ(s->startScanningWithParams(nullptr), c.status) << c.name;
        EXPECT_EQ(s->GetCurrentScanParams().imageComposition, 0x10) << c.name;
        auto sent = host_.notifications();
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        const auto delivered = bandBytes(sent);
        if (c.status != 0) {
            // A refused page must not deliver a single band: its size is checked before the job is
            // prepared and the page start is sent.
            EXPECT_TRUE(delivered.empty()) << c.name;
            EXPECT_EQ(types(sent).back(), kICANotificationTypeTransactionCanceled) << c.name;
            continue;
        }
        // Three bytes for each pixel. This must hold before the comparison, which walks both pages
        // by one length.
        ASSERT_EQ(delivered.size(), std::size_t{c.width} * c.height * 3) << c.name;
        // The source is made at the width the device really sent, 320 or 288, and then taken at
        // the delivered width.
        const std::uint32_t transfer = 320 + static_cast<std::uint32_t>(c.widthChange);
        const auto expected = sourcePage(transfer, c.width, c.height, 3);
        // JPEG coding loses detail, so the page is compared by its mean difference and not byte by
        // byte.
        EXPECT_LT(meanDifference(delivered, expected), 3.0) << c.name;
        EXPECT_EQ(types(sent).back(), kICANotificationTypeScannerScanDone) << c.name;
    }
}

// Feeds the JPEG path directly, first with a small piece and then with one that takes the total
// over the limit. Neither is marked as the last, so the failure must come from the size and not
// from decoding.
TEST_F(PageProcessTest, AJpegPageFarBeyondItsRowsFailsThePage) {
    device_emulator::EmulatorConfig config;
    config.formats = 4;
    useEmulator(config);
    ModelOptions options;
    options.imageTypes = true;
    auto s = scanner(options);
    ASSERT_TRUE(s);
    scanOnce(*s, area());
    s->prepareForPageDataForTesting();
    const auto& info = s->scannerOutputImageInfor();
    // The same product the scanner uses for its limit, taken from the geometry left by the scan.
    const std::size_t rows = std::size_t{info.tran_bitmapBytesPerRow} * info.tran_bitmapPixelHeight;
    const auto settings = s->GetCurrentScanParams();
    std::vector<std::uint8_t> bytes(1000, 0xFF);
    bool cancel = false;
    s->ReadOutputImageDataForJpeg_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        bytes, settings, true, false, &cancel);
    EXPECT_FALSE(cancel);  // collected, nothing decoded yet
    // This piece alone is exactly the limit, which would still be accepted. The 1000 bytes
    // collected before take the total over it, so the second call must not be marked as the first
    // of a page.
    bytes.assign(2 * rows + 0x100000, 0xFF);
    s->ReadOutputImageDataForJpeg_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        bytes, settings, false, false, &cancel);
    EXPECT_TRUE(cancel);
}

// A cancel while the job runs must end in a cancelled transaction, without a notification that the
// page or the scan is done.
TEST_F(PageProcessTest, AHostCancelDuringAJpegPageSendsNoPageEnd) {
    BandLibraryRoot bands;
    device_emulator::EmulatorConfig config;
    config.formats = 4;
    useEmulator(config);
    ModelOptions options;
    options.imageTypes = true;
    auto s = scanner(options);
    ASSERT_TRUE(s);
    PlistValue a = area();
    a.set("progressNotificationWithScanData", PlistValue::boolean(true));
    ASSERT_EQ(setArea(*s, a), 0);
    // The host lets the page start, then cancels at its first band.
    int waited = 0;
    host_.onWaitedNotification = [&] {
        // The first waited notification is the page start and the second is the first band, so the
        // reply changes while the page is being delivered.
        if (++waited == 2) host_.waitReply = -128;
    };
    // A cancel by the host is not an error, so the scan still returns 0.
    EXPECT_EQ(s->startScanningWithParams(nullptr), 0);
    // The callback holds a reference to the local counter and must not stay set after this test.
    host_.onWaitedNotification = nullptr;
    EXPECT_EQ(types(host_.notifications()),
              std::vector<std::string>{kICANotificationTypeTransactionCanceled});
    // Bands may have gone out before the cancel was seen, but no more than one page of 300 by 150
    // pixels at 3 bytes, which is 135000 bytes.
    EXPECT_LE(bandBytes(host_.notifications()).size(), 300u * 150u * 3u);
}

// Device data split anywhere, even inside a row, is cut as the gathered page would be.
TEST(TransferRowsCut, PiecesCutAsTheWholePage) {
    std::vector<std::uint8_t> page(7 * 10);
    // The values run from 0 to 69 without a repeat, so a row cut at the wrong place shows in the
    // result.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i);
    // The cut is given a copy, because the page itself is split into pieces below.
    std::vector<std::uint8_t> whole = page;
    // Ten rows of 7 bytes cut to 4 give 40 bytes.
    const std::vector<std::uint8_t> expected = takeWholeRowsCut(whole, 7, 4);
    // Sizes 1, 3 and 9 split inside rows, 7 and 14 fall on row ends, and 70 is the whole page at
    // once.
    for (std::size_t piece : {1u, 3u, 7u, 9u, 14u, 70u}) {
        std::vector<std::uint8_t> pending, cut, got;
        for (std::size_t at = 0; at < page.size(); at += piece) {
            // The last piece may be shorter: in steps of 9 the final one starts at 63 and holds 7
            // bytes.
            const std::size_t n = std::min(piece, page.size() - at);
            cutWholeRows(pending, {page.data() + at, n}, 7, 4, cut);
            got.insert(got.end(), cut.begin(), cut.end());
        }
        EXPECT_EQ(got, expected) << "pieces of " << piece;
        // 70 bytes are exactly ten rows, so no partial row may be left waiting.
        EXPECT_TRUE(pending.empty());
    }
}

}  // namespace
