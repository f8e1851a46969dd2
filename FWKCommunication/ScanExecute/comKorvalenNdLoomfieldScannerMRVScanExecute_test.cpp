/*
 * Drives the scan engine against a scripted fake scanner and checks the exact commands it sends,
 * the codes it returns and the pieces its delegate gets. A FakeScannerScript sets the device's
 * blocks and replies, a Rig joins it to an engine through a fake connection, and a RecordingUI
 * plays the delegate. The scan tests call doScan_withDelegateUI and then read back the scanner's
 * log and the recorded pieces. The later tests call single commands and bend replies through the
 * connection's tamper hook. Retry pauses are counted and the clock can be replaced, so no test
 * waits.
 */
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <random>
#include <string>

#include "FWKCommunication/ScanExecute/testing/MRVFakeScanner.h"
#include "FWKCommunication/ScanExecute/testing/MRVScanTestSupport.h"
#include "FWKCommunication/vell/testing/vell_test_support.h"
#include "platform/syslog/SystemLog.h"

namespace {

using mrv_fake::Bytes;
using mrv_fake::FakeBlock;
using mrv_fake::FakeConnection;
using mrv_fake::FakeReply;
using mrv_fake::FakeScanner;
using mrv_fake::FakeScannerScript;
using mrv_scan_test::join;
using mrv_scan_test::kBegin;
using mrv_scan_test::kCancel;
using mrv_scan_test::kEnd;
using mrv_scan_test::kPage;
using mrv_scan_test::pattern;
using mrv_scan_test::RecordingUI;
using mrv_scan_test::repeat;
using mrv_scan_test::scanRequest;
using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;

// Zeroed apart from the type, so isUseWakeup is 0 and a job starts with ReserveUnit; a scenario
// that wants WakeUp sets the flag itself.
_MRVDeviceInfor usbRecord() {
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeUSB;
    return record;
}

// An engine wired to a fake scanner; the retry pauses are counted, not slept.
struct Rig {
    // The engine calls the factory while it is being constructed, so tests can use connection as
    // soon as the Rig exists. Both lambdas hold this pointer, so a Rig must stay where it was
    // built.
    explicit Rig(FakeScannerScript script, _MRVDeviceInfor record = usbRecord())
        : scanner(std::make_shared<FakeScanner>(std::move(script))),
          engine(record, [this](const _MRVDeviceInfor&) {
              auto c = std::make_unique<FakeConnection>(scanner);
              connection = c.get();
              return c;
          }) {
        engine.setRetryPauseForTesting([this] { ++pauses; });
    }

    std::shared_ptr<FakeScanner> scanner;
    // Points to the connection made last, which the engine owns. It must stay declared before
    // engine: members are initialized in order, and placed after it this null would overwrite the
    // pointer the factory has just stored.
    FakeConnection* connection = nullptr;
    Engine engine;
    int pauses = 0;
};

// One raw block of known size. The default request expects 400 bytes, so other lengths make a page
// too short or too long. The sheet count matters only to feeder jobs; flatbed scenarios leave it
// at 0 and still get their page.
FakeScannerScript rawPage(std::size_t bytes, std::uint32_t sheets = 0) {
    FakeScannerScript s;
    s.pageBlocks = {FakeBlock{0x02, pattern(bytes), true}};
    s.sheets = sheets;
    return s;
}

struct Scenario {
    const char* name;
    // A function, so that each test builds a fresh script when it runs.
    std::function<FakeScannerScript()> script;
    std::int32_t composition;
    std::int32_t scanMode;
    // May be null. It is applied before the Rig is built, as the engine gets its record at
    // construction.
    std::function<void(RecordingUI&, _MRVDeviceInfor&)> setup;
    std::int32_t result;
    // Compared whole, so an extra, missing or reordered command fails the scenario.
    std::string sequence;
    int pauses;
    int pages;  // complete pages the delegate received (first ... finish)
};

// The request is for 40 x 10 one-byte pixels. Pages of 399, 400 and 401 bytes all take three
// Reads, and only the exact length succeeds; the others return 1000 and the job is cancelled on
// the device. A user's cancel sends the same kCancel tail but returns 0, since it is no error.
// CancelBeforeSecondSheet keeps its first page: one complete page is delivered before the tail.
const Scenario kScenarios[] = {
    {"RawFlatbedPage", [] { return rawPage(400); }, 0x02, 0, nullptr, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kEnd}), 0, 1},
    {"PageOneByteShort", [] { return rawPage(399); }, 0x02, 0, nullptr, 1000,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kCancel}), 0, 0},
    {"PageOneByteLong", [] { return rawPage(401); }, 0x02, 0, nullptr, 1000,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kCancel}), 0, 0},
    {"PageLongerBeforeItsEnd", [] { return rawPage(550); }, 0x02, 0, nullptr, 1000,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kCancel}), 0, 0},
    {"TwoBlocksOnePage",
     [] {
         FakeScannerScript s;
         // Two blocks of 200 bytes add up to the one page of 400, with a new ReadBlockHeader
         // between them. The first has a known size and the second does not, so both ways of
         // finding a block's end are used in one page.
         s.pageBlocks = {FakeBlock{0x02, pattern(200, 1), true},
                         FakeBlock{0x02, pattern(200, 2), false}};
         return s;
     },
     0x02, 0, nullptr, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read ReadBlockHeader Read Read", kEnd}), 0, 1},
    {"FeederThreeSheets", [] { return rawPage(400, 3); }, 0x02, 1, nullptr, 0,
     join({kBegin, repeat(join({kPage, "ReadBlockHeader Read Read Read TestUnitReady"}), 3), kEnd}),
     0, 3},
    {"FeederWithoutPaper", [] { return rawPage(400, 0); }, 0x02, 1, nullptr, 1027,
     join({kBegin, kCancel}), 0, 0},
    {"CancelMidPage", [] { return rawPage(400); }, 0x02, 0,
     [](RecordingUI& ui, _MRVDeviceInfor&) { ui.cancelAtPiece = 1; }, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel}), 0, 0},
    {"CancelBeforeFirstPage", [] { return rawPage(400); }, 0x02, 0,
     [](RecordingUI& ui, _MRVDeviceInfor&) { ui.cancelBeforePage = 0; }, 0, join({kBegin, kCancel}),
     0, 0},
    {"CancelBeforeSecondSheet", [] { return rawPage(400, 3); }, 0x02, 1,
     [](RecordingUI& ui, _MRVDeviceInfor&) { ui.cancelBeforePage = 1; }, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read TestUnitReady", kCancel}), 0, 1},
    {"ReservationConflictThreeTimes",
     [] {
         FakeScannerScript s = rawPage(400);
         // Three is the number of attempts the engine makes, so there are two pauses and then
         // 1008. No cancel follows, as there is no reservation to give up.
         s.reserveConflicts = 3;
         return s;
     },
     0x02, 0, nullptr, 1008, "ReserveUnit ReserveUnit ReserveUnit", 2, 0},
    {"ReservationConflictTwiceThenGranted",
     [] {
         FakeScannerScript s = rawPage(400);
         // The third attempt succeeds. The two refused ones stand before kBegin, whose own
         // ReserveUnit is the one granted.
         s.reserveConflicts = 2;
         return s;
     },
     0x02, 0, nullptr, 0,
     join({"ReserveUnit ReserveUnit", kBegin, kPage, "ReadBlockHeader Read Read Read", kEnd}), 2,
     1},
    {"BusyRetries",
     [] {
         FakeScannerScript s = rawPage(400);
         // Each command is sent three times, which adds up to four pauses.
         s.wakeUpBusy = 2;
         s.testUnitReadyBusy = 2;
         return s;
     },
     0x02, 0, [](RecordingUI&, _MRVDeviceInfor& record) { record.isUseWakeup = 1; }, 0,
     join({"WakeUp WakeUp WakeUp ReserveUnit Inquiry TestUnitReady TestUnitReady TestUnitReady",
           kPage, "ReadBlockHeader Read Read Read", kEnd}),
     4, 1},
    {"RawRequestJpegBlock",
     [] {
         FakeScannerScript s = rawPage(400);
         // A raw request cannot take JPEG data. The mismatch shows in the block header, so the job
         // ends before any Read is sent.
         s.pageBlocks[0].composition = 0x10;
         return s;
     },
     0x02, 0, nullptr, 1000, join({kBegin, kPage, "ReadBlockHeader", kCancel}), 0, 0},
    {"JpegOtherJpegCompositionGoesOn",
     [] {
         FakeScannerScript s = rawPage(333);
         // Asked for 0x10 and given 0x11, the engine goes on, as both are JPEG. The 333 bytes also
         // pass, though the same request in raw form would need 400: compressed data has no length
         // to check against the geometry.
         s.pageBlocks[0].composition = 0x11;
         return s;
     },
     0x10, 0, [](RecordingUI& ui, _MRVDeviceInfor&) { ui.jpeg = true; }, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kEnd}), 0, 1},
    {"BadDeviceStatus",
     [] {
         FakeScannerScript s = rawPage(400);
         // The index counts Reads from 0, so the second Read carries the unknown status and is the
         // last one sent.
         s.readStatusOverride[1] = 7;
         return s;
     },
     0x02, 0, nullptr, 1000, join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel}), 0, 0},
    {"BlockContinuesPastItsSize",
     [] {
         FakeScannerScript s = rawPage(400);
         // Index 2 is the third Read, which brings the last of the 400 announced bytes. A status
         // that says the block goes on contradicts its size, and the job fails.
         s.readStatusOverride[2] = 2;
         return s;
     },
     0x02, 0, nullptr, 1000, join({kBegin, kPage, "ReadBlockHeader Read Read Read", kCancel}), 0,
     0},
    {"ScanRefused",
     [] {
         FakeScannerScript s = rawPage(400);
         // The refusal comes after the reservation was granted, so 1012 is returned and the cancel
         // tail is still sent.
         s.scripted["Scan"] = {FakeReply{0x24, 0, {}}};
         return s;
     },
     0x02, 0, nullptr, 1012, join({kBegin, kPage, kCancel}), 0, 0},
    {"WakeUpNotForOtherModels", [] { return rawPage(400); }, 0x02, 0,
     [](RecordingUI&, _MRVDeviceInfor& record) { record.isUseWakeup = 2; }, 0,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kEnd}), 0, 1},
};

class ScanJobScenario : public ::testing::TestWithParam<Scenario> {};

// Runs one scenario and checks the commands, the result, the pauses and the complete pages, then
// goes through the log once more to check the client id on each command.
TEST_P(ScanJobScenario, SendsTheCommandsAndReturnsTheResult) {
    const Scenario& s = GetParam();
    _MRVDeviceInfor record = usbRecord();
    RecordingUI ui;
    if (s.setup) s.setup(ui, record);
    FakeScannerScript script = s.script();
    Rig rig(script, record);

    EXPECT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(s.composition, s.scanMode), &ui),
              s.result);
    EXPECT_EQ(rig.scanner->sequence(), s.sequence);
    EXPECT_EQ(rig.pauses, s.pauses);
    // The engine must let go of the delegate however the job ends: the pointer is the caller's,
    // and ui lives only as long as this test.
    EXPECT_EQ(rig.engine.ui_delegate(), nullptr);

    int complete = 0;
    for (const auto& piece : ui.pieces) complete += piece.finish ? 1 : 0;
    EXPECT_EQ(complete, s.pages);
    // Every command after the reservation carries the device's client id, and none is sent
    // with it once released.
    bool reserved = false;
    for (const auto& command : rig.scanner->commands()) {
        if (command.name == "ReserveUnit") {
            // A reservation request goes out with id 0, including repeated ones; the id is learned
            // from the reply that grants it.
            EXPECT_EQ(command.clientID, 0);
            continue;
        }
        // Inquiry is the first command after a granted reservation, so it marks where the id must
        // begin. Refused attempts are not followed by one.
        if (command.name == "Inquiry") reserved = true;
        if (reserved) {
            EXPECT_EQ(command.clientID, 0x21) << command.name;
        }
        // Cleared after the check above, because ReleaseUnit itself still has to carry the id.
        if (command.name == "ReleaseUnit") reserved = false;
    }
}

INSTANTIATE_TEST_SUITE_P(FakeScanner, ScanJobScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// A delegate that throws, or an allocation that fails, ends the job like any failure: one log
// line, the device-side job cancelled when a reservation is held, 1000.
struct ThrowCase {
    const char* name;
    // Takes the Rig as well as the delegate, because the allocation cases are armed on its
    // connection.
    std::function<void(RecordingUI&, Rig&)> arm;
    // Needed by the two warm-up callbacks, which are reached only when the job sends WakeUp.
    bool wakeUp;
    std::string sequence;
};

// Calls are counted from 0: with onCall 2 for GetScanReadBandSize two Reads have gone out before
// the third question throws. A non-standard throw checks that the engine also stops exceptions
// that do not derive from std::exception.
void throwIn(RecordingUI& ui, const char* point, int onCall = 0, bool nonStandard = false) {
    ui.throwIn = point;
    ui.throwOnCall = onCall;
    ui.throwNonStandard = nonStandard;
}

// The connection fails to allocate on the given exchange of this opcode (0 the first).
void failAllocationAt(Rig& rig, std::uint8_t opcode, int onExchange) {
    // The counter lives inside the lambda, hence mutable. It moves only for the chosen opcode,
    // because && skips seen++ for others: with 0x28 and 1 the first Read passes and the second
    // throws. The scanner has logged the command by then, so it still appears in the sequence.
    rig.connection->tamper = [opcode, onExchange, seen = 0](std::uint8_t op, Bytes&) mutable {
        if (op == opcode && seen++ == onExchange) throw std::bad_alloc();
        return true;
    };
}

// The sequences show when each callback is reached. showWarmUpMsg comes before WakeUp is sent and
// doneWarmUpMsg after it; neither has a reservation yet, so no cancel tail follows. The band size
// is asked before a Read, while the JPEG question and the image data come after one. The remaining
// cases throw with the reservation held and must end in kCancel.
const ThrowCase kThrowCases[] = {
    {"ShowWarmUp", [](RecordingUI& ui, Rig&) { throwIn(ui, "showWarmUpMsg"); }, true, ""},
    {"DoneWarmUp", [](RecordingUI& ui, Rig&) { throwIn(ui, "doneWarmUpMsg"); }, true, "WakeUp"},
    {"CheckUserRequestCancel", [](RecordingUI& ui, Rig&) { throwIn(ui, "CheckUserRequestCancel"); },
     false, join({kBegin, kCancel})},
    {"GetScanReadBandSize", [](RecordingUI& ui, Rig&) { throwIn(ui, "GetScanReadBandSize"); },
     false, join({kBegin, kPage, "ReadBlockHeader", kCancel})},
    {"GetScanReadBandSizeLater",
     [](RecordingUI& ui, Rig&) { throwIn(ui, "GetScanReadBandSize", 2); }, false,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel})},
    {"IsdeviceScanOutputIsJpeg",
     [](RecordingUI& ui, Rig&) { throwIn(ui, "IsdeviceScanOutputIsJpeg"); }, false,
     join({kBegin, kPage, "ReadBlockHeader Read", kCancel})},
    {"ReadOutputImageData", [](RecordingUI& ui, Rig&) { throwIn(ui, "ReadOutputImageData"); },
     false, join({kBegin, kPage, "ReadBlockHeader Read", kCancel})},
    {"ReadOutputImageDataAtPageEnd",
     [](RecordingUI& ui, Rig&) { throwIn(ui, "ReadOutputImageData", 2); }, false,
     join({kBegin, kPage, "ReadBlockHeader Read Read Read", kCancel})},
    {"ReadOutputImageDataNonStandard",
     [](RecordingUI& ui, Rig&) { throwIn(ui, "ReadOutputImageData", 1, true); }, false,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel})},
    {"AllocationInRead", [](RecordingUI&, Rig& rig) { failAllocationAt(rig, 0x28, 1); }, false,
     join({kBegin, kPage, "ReadBlockHeader Read Read", kCancel})},
    {"AllocationInReadBlockHeader", [](RecordingUI&, Rig& rig) { failAllocationAt(rig, 0xC2, 0); },
     false, join({kBegin, kPage, "ReadBlockHeader", kCancel})},
};

class ScanJobException : public ::testing::TestWithParam<ThrowCase> {};

// No exception may leave doScan_withDelegateUI; it has to come back as the ordinary result 1000,
// with the device released and the delegate dropped.
TEST_P(ScanJobException, EndsTheJobOnTheDeviceAndReturns1000) {
    const ThrowCase& c = GetParam();
    _MRVDeviceInfor record = usbRecord();
    record.isUseWakeup = c.wakeUp ? 1 : 0;
    Rig rig(rawPage(400), record);
    RecordingUI ui;
    // Armed after the Rig is built, since the connection to tamper with exists only from then on.
    c.arm(ui, rig);
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    const std::int32_t result = rig.engine.doScan_withDelegateUI(scanRequest(0x02, 0), &ui);
    // Taken out straight after the call: the log is a local object, and a pointer left behind
    // would outlive it.
    platform::setSystemLogForTesting(nullptr);

    EXPECT_EQ(result, 1000);
    EXPECT_EQ(rig.scanner->sequence(), c.sequence);
    EXPECT_EQ(rig.engine.ui_delegate(), nullptr);
    int exceptionLines = 0;
    for (const auto& entry : log.entries()) {
        exceptionLines += entry.text.find("exception : ") != std::string::npos ? 1 : 0;
    }
    // Exactly one line: none would hide the failure, and two would mean it was caught and reported
    // at more than one level.
    EXPECT_EQ(exceptionLines, 1);
}

INSTANTIATE_TEST_SUITE_P(DelegateAndAllocation, ScanJobException, ::testing::ValuesIn(kThrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that answers Read with no data for ever: the run of empty replies is bounded by a
// count and by a time, whatever the composition and whether the block size is known.
struct EmptyReadCase {
    const char* name;
    // Used for both the block and the request, so that the composition check does not end the job
    // before the empty Reads begin.
    std::uint8_t composition;
    bool sizeKnown;
    std::uint8_t deviceStatus;  // of every empty reply
    bool clockTicks;            // one second passes at every look at the clock
    // 10000 stands for a device that does not stop; it only has to be larger than kMaxEmptyReads.
    int emptyReplies;           // scripted before the real data
    std::int32_t result;
    // Includes the empty ones. In the last case kMaxEmptyReads - 1 empty replies are followed by
    // the three Reads of a 400-byte page.
    int reads;  // Read commands sent
};

// With a still clock only the count can end the run, so exactly kMaxEmptyReads Reads go out. With
// a clock that gains a second at each look, the time limit ends it at the 61st Read. Status 5 must
// be counted like status 2, or empty blocks would escape the bound. One reply fewer than the limit
// has to leave the page intact.
const EmptyReadCase kEmptyReadCases[] = {
    {"RawKnownSizeCountBound", 0x02, true, 2, false, 10000, 1000, Engine::kMaxEmptyReads},
    {"RawUnknownSizeCountBound", 0x02, false, 2, false, 10000, 1000, Engine::kMaxEmptyReads},
    {"VellCountBound", 0x42, false, 2, false, 10000, 1000, Engine::kMaxEmptyReads},
    {"RawTimeBound", 0x02, true, 2, true, 10000, 1000, 61},
    {"VellTimeBound", 0x42, true, 2, true, 10000, 1000, 61},
    {"EmptyBlocksCountBound", 0x02, true, 5, false, 10000, 1000, Engine::kMaxEmptyReads},
    {"JustUnderTheBoundGoesOn", 0x02, true, 2, false, Engine::kMaxEmptyReads - 1, 0,
     Engine::kMaxEmptyReads - 1 + 3},
};

class EmptyReads : public ::testing::TestWithParam<EmptyReadCase> {};

TEST_P(EmptyReads, EndWith1000AndTheCancelTail) {
    const EmptyReadCase& c = GetParam();
    FakeScannerScript s = rawPage(400);
    s.pageBlocks[0].composition = c.composition;
    s.pageBlocks[0].sizeKnown = c.sizeKnown;
    // Scripted replies are served first; once they are used up the fake goes back to sending the
    // real block.
    s.scripted["Read"].assign(c.emptyReplies, FakeReply{0, c.deviceStatus, {}});
    Rig rig(s);
    auto clock = std::chrono::steady_clock::time_point{};
    rig.engine.setClockForTesting([&] {
        // Moving the time inside the clock itself lets a minute pass without any waiting.
        if (c.clockTicks) clock += std::chrono::seconds(1);
        return clock;
    });
    RecordingUI ui;
    EXPECT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(c.composition, 0), &ui), c.result);

    int reads = 0;
    for (const auto& command : rig.scanner->commands()) reads += command.name == "Read" ? 1 : 0;
    EXPECT_EQ(reads, c.reads);
    const std::string& sequence = rig.scanner->sequence();
    // Only the end is compared, since the whole sequence would hold a Read for each empty reply.
    const std::string tail = c.result == 0 ? kEnd : kCancel;
    // Keeps the subtraction below from wrapping when the sequence is shorter than the tail.
    ASSERT_GE(sequence.size(), tail.size());
    EXPECT_EQ(sequence.substr(sequence.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Device, EmptyReads, ::testing::ValuesIn(kEmptyReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three Reads make three pieces. First is set on the opening piece alone and finish on the closing
// one alone, and joined together they give back the source bytes.
TEST(ScanJob, RawPageReachesTheDelegateUnchangedWithFirstAndFinishFlags) {
    Rig rig(rawPage(400));
    RecordingUI ui;
    ASSERT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x02, 0), &ui), 0);
    ASSERT_EQ(ui.pieces.size(), 3u);
    EXPECT_TRUE(ui.pieces[0].first);
    EXPECT_FALSE(ui.pieces[1].first || ui.pieces[2].first);
    EXPECT_FALSE(ui.pieces[0].finish || ui.pieces[1].finish);
    EXPECT_TRUE(ui.pieces[2].finish);
    EXPECT_EQ(ui.pages(), std::vector<Bytes>{pattern(400)});
}

TEST(ScanJob, ReadsAreCutToTheRemainingBlockSize) {
    FakeScannerScript s;
    s.pageBlocks = {FakeBlock{0x02, pattern(100000), true}};
    Rig rig(s);
    RecordingUI ui;
    ui.bandSize = 65536;
    // 400 x 250 pixels match the 100000 bytes in the block, so the page check passes.
    ASSERT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x02, 0, 400, 250), &ui), 0);
    std::vector<std::uint32_t> sizes;
    for (const auto& c : rig.scanner->commands()) {
        // Bytes 9 to 11 of the Read block hold the requested length, high byte first: 01 00 00 is
        // 65536 and 00 86 A0 is 34464.
        if (c.name == "Read")
            sizes.push_back((c.block[9] << 16) | (c.block[10] << 8) | c.block[11]);
    }
    // The second Read asks for what is left, 100000 - 65536 = 34464, and not for a full band
    // again.
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{65536, 34464}));
}

// The steps up to the block header get by without a delegate. The first Read needs a band size
// from it, so the job fails there and is still cancelled on the device.
TEST(ScanJob, WithoutDelegateFailsAtTheFirstBlock) {
    Rig rig(rawPage(400));
    EXPECT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x02, 0), nullptr), 1000);
    EXPECT_EQ(rig.scanner->sequence(), join({kBegin, kPage, "ReadBlockHeader", kCancel}));
}

// The divisor converts between pixels and device units, so a zero is turned down at once; the
// empty sequence shows that not even a reservation was tried.
TEST(ScanJob, RequestWithoutDivisorIsRefusedBeforeAnyCommand) {
    Rig rig(rawPage(400));
    RecordingUI ui;
    _MRVScanParams request = scanRequest(0x02, 0);
    request.measureUnitDivisor = 0;
    EXPECT_EQ(rig.engine.doScan_withDelegateUI(request, &ui), MRVResult::ILLEGAL_REQUEST);
    EXPECT_EQ(rig.scanner->sequence(), "");
}

TEST(ScanJob, SetWindowCarriesTheRequestGeometry) {
    _MRVScanParams request = scanRequest(0x05, 0, 40, 10);
    request.transferAreaOriginX = 12;
    _MRVCommandSetWindowParam window{};
    Engine::CreateSetWindowParamFromScanParam_setWindowParam(request, &window);
    EXPECT_EQ(window.resolutionX, 300);
    // The origin is already in device units and passes through as it is, unlike the width below.
    EXPECT_EQ(window.transferAreaOriginX, 12u);
    // 40 pixels at 300 dpi become 160 units, four for each pixel, which is 1200 units an inch.
    EXPECT_EQ(window.transferAreaWidth, 160u);
    EXPECT_EQ(window.threshold, 128);
    EXPECT_EQ(window.imageComposition, 0x05);
    // The depth is not part of the request here; it follows from the composition 0x05.
    EXPECT_EQ(window.bitsPerPixel, 24);
}

// VELL: every block a stream of its own, read in random sizes; the delegate gets exactly the
// source rows.
class VellScan : public ::testing::TestWithParam<std::uint32_t> {};

// Cuts one image into three parts, encodes each as a separate stream and expects the delegate to
// get the image back without a seam.
TEST_P(VellScan, DelegateReceivesTheSourceRows) {
    const std::uint32_t seed = GetParam();
    const std::uint32_t width = 96, height = 24, depth = 24;
    // 7 + 9 + 8 = 24, the full height. The unequal parts catch a decoder state or row count
    // carried over from one block to the next.
    const std::uint32_t rowsPerBlock[] = {7, 9, 8};
    const auto image =
        vell_test::make_image(vell_test::Pattern::Gradient, width, height, depth, seed);
    // 96 x 24 / 8 = 288 bytes a row.
    const std::size_t line = width * depth / 8;

    FakeScannerScript s;
    std::uint32_t row = 0;
    for (std::uint32_t rows : rowsPerBlock) {
        const std::vector<std::uint8_t> part(image.begin() + row * line,
                                             image.begin() + (row + rows) * line);
        const Bytes stream = vell_test::encode(part, {width, rows, depth}, VELL_LEVEL_SOSO,
                                               vell_dpcm{1, {1, 0, 1, 0}});
        // A failed encode would give an empty block, and the scan would then fail for the wrong
        // reason.
        ASSERT_FALSE(stream.empty());
        // Even seeds announce the block size and odd ones do not, so the six seeds cover both
        // cases three times.
        s.pageBlocks.push_back(FakeBlock{0x45, stream, seed % 2 == 0});
        row += rows;
    }
    Rig rig(s);
    RecordingUI ui;
    std::mt19937 random(seed);
    // Sizes from 1 to 200 bytes split the streams at arbitrary places, including inside their
    // headers.
    for (int i = 0; i < 64; ++i) ui.bandSizes.push_back(1 + random() % 200);

    ASSERT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x45, 0, width, height), &ui), 0);
    ASSERT_FALSE(ui.pieces.empty());
    EXPECT_TRUE(ui.pieces.front().first);
    EXPECT_TRUE(ui.pieces.back().finish);
    // First may be set only on the opening piece and, in the next loop, finish only on the last,
    // although the page spans three blocks.
    for (std::size_t i = 1; i < ui.pieces.size(); ++i) EXPECT_FALSE(ui.pieces[i].first);
    for (std::size_t i = 0; i + 1 < ui.pieces.size(); ++i) EXPECT_FALSE(ui.pieces[i].finish);
    // The delegate gets whole rows only, multiples of 288 bytes, even though the Reads end
    // anywhere. An empty piece passes this check too.
    for (const auto& piece : ui.pieces) EXPECT_EQ(piece.data.size() % line, 0u);
    EXPECT_EQ(ui.pages(), std::vector<Bytes>{image});
}

INSTANTIATE_TEST_SUITE_P(RandomReadSizes, VellScan, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

TEST(VellScanFailures, StreamHeaderSplitOverReadsIsNoError) {
    const std::uint32_t width = 64, height = 6, depth = 8;
    const auto image = vell_test::make_image(vell_test::Pattern::Text, width, height, depth, 3);
    FakeScannerScript s;
    s.pageBlocks = {FakeBlock{0x42,
                              vell_test::encode(image, {width, height, depth}, VELL_LEVEL_SOSO,
                                                vell_dpcm{0, {0, 0, 0, 0}}),
                              true}};
    Rig rig(s);
    RecordingUI ui;
    // Ten Reads bring 30 bytes and the eleventh completes the header. Until then the decoder has
    // too little to work with, which must count as waiting and not as an error.
    ui.bandSize = 3;  // the 32-byte header arrives in eleven pieces
    ASSERT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x42, 0, width, height), &ui), 0);
    EXPECT_EQ(ui.pages(), std::vector<Bytes>{image});
    EXPECT_TRUE(ui.pieces.front().first);
    // The first Read yields no row, yet it is passed on as an empty piece that carries the first
    // flag, so the delegate learns early that the page has begun.
    EXPECT_TRUE(ui.pieces.front().data.empty());
}

// Two ways for a stream to be unusable: a damaged header, and a well-formed stream whose width
// does not fit the request.
TEST(VellScanFailures, CorruptOrMisfitStreamsFailAndCancel) {
    const std::uint32_t width = 64, height = 8, depth = 8;
    const auto image = vell_test::make_image(vell_test::Pattern::Noise, width, height, depth, 9);
    const Bytes stream = vell_test::encode(image, {width, height, depth}, VELL_LEVEL_SOSO,
                                           vell_dpcm{0, {0, 0, 0, 0}});
    Bytes badHeader = stream;
    badHeader[0] = 'x';
    // Decodes without error on its own; it fails because it is 32 pixels wide and the request says
    // 64.
    const Bytes wrongWidth =
        vell_test::encode(vell_test::make_image(vell_test::Pattern::Noise, 32, height, depth, 9),
                          {32, height, depth}, VELL_LEVEL_SOSO, vell_dpcm{0, {0, 0, 0, 0}});
    for (const Bytes& data : {badHeader, wrongWidth}) {
        FakeScannerScript s;
        s.pageBlocks = {FakeBlock{0x42, data, true}};
        Rig rig(s);
        RecordingUI ui;
        // Large enough to bring the whole header in one go, so the failure is expected after a
        // single Read.
        ui.bandSize = 4096;
        EXPECT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x42, 0, width, height), &ui), 1000);
        EXPECT_EQ(rig.scanner->sequence(), join({kBegin, kPage, "ReadBlockHeader Read", kCancel}));
        // The failure must come before the delegate is called, so that it does not see the start
        // of a page that cannot be finished.
        EXPECT_TRUE(ui.pieces.empty());
    }
}

// The exchange and the single commands.
TEST(ExecuteCommand, TrimsLongRepliesAndRejectsShortOnes) {
    // The tamper hook edits the reply between the fake scanner and the engine, which lets one
    // ordinary command produce each malformed length.
    Rig rig(FakeScannerScript{});
    Bytes reply;
    const Bytes block = {0, 0x12, 0, 0, 0, 0, 0, 0};
    rig.connection->tamper = [](std::uint8_t, Bytes& r) {
        // Five stray bytes after an eight-byte reply make 13; the engine cuts it back to 8 and
        // accepts it.
        r.insert(r.end(), {1, 2, 3, 4, 5});
        return true;
    };
    EXPECT_EQ(rig.engine.ExecuteCommand_with_commandData_with_OutData(0x12, block, &reply), 0);
    EXPECT_EQ(reply.size(), 8u);

    rig.connection->tamper = [](std::uint8_t, Bytes& r) {
        // The reply now announces four bytes of data, but only three follow: 11 bytes where 12 are
        // needed, which is an error.
        r[7] = 4;
        r.insert(r.end(), {1, 2, 3});
        return true;
    };
    EXPECT_EQ(rig.engine.ExecuteCommand_with_commandData_with_OutData(0x12, block, &reply), 1000);
    rig.connection->tamper = [](std::uint8_t, Bytes& r) {
        // One byte less than the eight a reply has at the least.
        r.resize(7);
        return true;
    };
    EXPECT_EQ(rig.engine.ExecuteCommand_with_commandData_with_OutData(0x12, block, &reply), 1000);
    EXPECT_EQ(rig.engine.ExecuteCommand_with_commandData_with_OutData(0x12, block, nullptr), 1000);
    // Removed first, so that the refusal on the next line is due to the empty command block and
    // not to a bent reply.
    rig.connection->tamper = nullptr;
    EXPECT_EQ(rig.engine.ExecuteCommand_with_commandData_with_OutData(0x12, {}, &reply), 1000);
}

// Uses an engine of its own because the factory must act differently each time: the first
// connection is down, later ones are up. Only the Rig's scanner is reused.
TEST(ExecuteCommand, LostLinkDropsTheConnectionAndTheNextCommandMakesANewOne) {
    Rig rig(FakeScannerScript{});
    int made = 0;
    auto scanner = rig.scanner;
    Engine engine(usbRecord(), [&](const _MRVDeviceInfor&) {
        ++made;
        auto c = std::make_unique<FakeConnection>(scanner);
        // made has already been raised, so this is false for the first connection and true from
        // the second on.
        c->connected = made > 1;
        return c;
    });
    EXPECT_FALSE(engine.getConnectionStatus());
    Bytes reply;
    // The command that meets the dead link fails and is not repeated on a new one; the engine only
    // drops the connection. The next command makes the replacement, which is why made ends at 2.
    EXPECT_EQ(engine.RunCommand_Inquiry(&reply), 1000);
    EXPECT_EQ(engine.RunCommand_Inquiry(&reply), 0);
    EXPECT_EQ(made, 2);
}

TEST(ExecuteCommand, RecordWithoutTransportMakesNoConnection) {
    _MRVDeviceInfor record{};
    // Neither USB nor network. The engine must decide this from the record without calling the
    // factory, as the count of 0 at the end shows.
    record.type = 2;
    int made = 0;
    Engine engine(record, [&](const _MRVDeviceInfor&) {
        ++made;
        return std::unique_ptr<comKorvalenNdLoomfieldScannerMRVConnection>();
    });
    Bytes reply;
    EXPECT_FALSE(engine.getConnectionStatus());
    EXPECT_FALSE(engine.isDeviceGrabbedByOthers());
    EXPECT_EQ(engine.RunCommand_Inquiry(&reply), 1000);
    RecordingUI ui;
    // A whole job ends in the same way as a single command, with 1000 and without a crash on the
    // absent connection.
    EXPECT_EQ(engine.doScan_withDelegateUI(scanRequest(0x02, 0), &ui), 1000);
    EXPECT_EQ(made, 0);
}

// The interface's own answers: a usable link that sends nothing and brings back no reply, so
// the engine's framing check rejects every command sent through it.
TEST(ExecuteCommand, BaseConnectionSendsNothingAndTheEngineRejectsTheMissingReply) {
    struct BareConnection : comKorvalenNdLoomfieldScannerMRVConnection {};
    BareConnection bare;
    Bytes untouched = {1, 2, 3};
    const Bytes block = {0, 0x12, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(bare.IsConnectStatusOK());
    EXPECT_FALSE(bare.IsGrabbedByOthers());
    EXPECT_FALSE(bare.GetInterruptEventScanToPC());
    EXPECT_TRUE(bare.sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        0x12, block, &untouched, nullptr));
    // The call reports success but leaves the buffer alone, so success by itself does not mean
    // that a reply arrived.
    EXPECT_EQ(untouched, (Bytes{1, 2, 3}));

    Engine engine(usbRecord(), [](const _MRVDeviceInfor&) {
        return std::unique_ptr<comKorvalenNdLoomfieldScannerMRVConnection>(new BareConnection);
    });
    EXPECT_TRUE(engine.getConnectionStatus());
    Bytes reply;
    EXPECT_EQ(engine.RunCommand_Inquiry(&reply), 1000);
}

struct RetryCase {
    const char* name;
    std::uint8_t opcodeStatus;  // operation status of every busy answer
    int busyAnswers;
    bool wakeUp;
    std::int32_t result;
    // One fewer than the attempts when the device stays busy; equal to the busy answers when it
    // recovers in time.
    int pauses;
};

class RetryLoop : public ::testing::TestWithParam<RetryCase> {};

// The scripted answers are used up one by one, after which the fake replies normally. A case with
// fewer busy answers than attempts therefore ends in 0.
TEST_P(RetryLoop, RepeatsWhileBusy) {
    const RetryCase& c = GetParam();
    FakeScannerScript s;
    const std::string command = c.wakeUp ? "WakeUp" : "TestUnitReady";
    for (int i = 0; i < c.busyAnswers; ++i)
        s.scripted[command].push_back(FakeReply{c.opcodeStatus, 0, {}});
    Rig rig(s);
    Bytes reply;
    const std::int32_t result = c.wakeUp ? rig.engine.RunCommand_WakeUp(&reply)
                                         : rig.engine.RunCommand_TestUnitReady(&reply);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rig.pauses, c.pauses);
}

// WakeUp gives up after 30 attempts with 1005 and TestUnitReady after 10 with 1007, which makes 29
// and 9 pauses. Both 0x08 and 0x09 lead to a repeat. Status 0x24 does not: it returns 1012 at
// once, without a pause.
INSTANTIATE_TEST_SUITE_P(
    Busy, RetryLoop,
    ::testing::Values(RetryCase{"WakeUpBusyAlways", 0x08, 30, true, 1005, 29},
                      RetryCase{"WakeUpBusyOnce", 0x08, 1, true, 0, 1},
                      RetryCase{"WakeUpOtherError", 0x24, 1, true, 1012, 0},
                      RetryCase{"TestUnitReadyScanningAlways", 0x09, 10, false, 1007, 9},
                      RetryCase{"TestUnitReadyBusyTwice", 0x08, 2, false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RetryLoop, MediumNotPresentStopsAtOnce) {
    FakeScannerScript s;
    Bytes sense(32, 0);
    // Sense key 2 with the additional code 0x3A is the SCSI pair for a medium that is not present.
    // Waiting would not bring paper, so unlike a busy answer this ends the loop with no pause.
    sense[4] = 2;
    sense[5] = 0x3A;
    s.scripted["TestUnitReady"] = {FakeReply{0x02, 0, sense}};
    Rig rig(s);
    Bytes reply;
    EXPECT_EQ(rig.engine.RunCommand_TestUnitReady(&reply), MRVResult::MEDIA_NOT_PRESENT);
    EXPECT_EQ(rig.pauses, 0);
}

TEST(RetryLoop, ExchangeFailureEndsTheLoop) {
    Rig rig(FakeScannerScript{});
    // Returning false makes the exchange itself fail. That is different from a busy device, so
    // WakeUp goes out once and is not repeated.
    rig.connection->tamper = [](std::uint8_t, Bytes&) { return false; };
    Bytes reply;
    EXPECT_EQ(rig.engine.RunCommand_WakeUp(&reply), 1000);
    EXPECT_EQ(rig.scanner->sequence(), "WakeUp");
}

// Inquiry serves as a probe here: the id in its logged command shows whether the engine believes
// it holds a reservation.
TEST(Reservation, ClientIdFollowsReserveAndRelease) {
    FakeScannerScript s;
    s.reserveConflicts = 1;
    Rig rig(s);
    Bytes reply;
    const _MRVCommandReserveParam param{};
    EXPECT_EQ(rig.engine.RunCommand_ReserveUnit_withParam_outData(0, param, &reply), 1008);
    rig.engine.RunCommand_Inquiry(&reply);
    // The refused request must leave the id at 0.
    EXPECT_EQ(rig.scanner->commands().back().clientID, 0);
    EXPECT_EQ(rig.engine.RunCommand_ReserveUnit_withParam_outData(0, param, &reply), 0);
    rig.engine.RunCommand_Inquiry(&reply);
    EXPECT_EQ(rig.scanner->commands().back().clientID, 0x21);

    // A release whose exchange fails still gives the reservation up.
    rig.connection->tamper = [](std::uint8_t, Bytes&) { return false; };
    // The caller is told of the failure, but the id is dropped all the same, so the probe below
    // goes out with 0 again.
    EXPECT_EQ(rig.engine.RunCommand_ReleaseUnit(&reply), 1000);
    rig.connection->tamper = nullptr;
    rig.engine.RunCommand_Inquiry(&reply);
    EXPECT_EQ(rig.scanner->commands().back().clientID, 0);
}

// The function returns the code it was given in all three calls. What changes is whether it sends
// the cancel, which takes both a held reservation and a non-zero code.
TEST(Reservation, CheckToCancelSendsOnlyWithAReservationAndAFailure) {
    Rig rig(FakeScannerScript{});
    Bytes reply;
    EXPECT_EQ(rig.engine.checkToCancel_andScanMode(1000, 0), 1000);
    EXPECT_EQ(rig.scanner->sequence(), "");
    rig.engine.RunCommand_ReserveUnit_withParam_outData(0, _MRVCommandReserveParam{}, &reply);
    EXPECT_EQ(rig.engine.checkToCancel_andScanMode(0, 0), 0);
    EXPECT_EQ(rig.scanner->sequence(), "ReserveUnit");
    EXPECT_EQ(rig.engine.checkToCancel_andScanMode(1000, 0), 1000);
    EXPECT_EQ(rig.scanner->sequence(), "ReserveUnit InitializeCancel ReleaseUnit");
    // The cancel has to go out before the release, while the id that identifies the reservation is
    // still valid.
    EXPECT_EQ(rig.scanner->commands()[1].clientID, 0x21);
}

TEST(Reservation, PasswordTravelsEncryptedOnly) {
    Rig rig(rawPage(400));
    RecordingUI ui;
    ASSERT_EQ(rig.engine.doScan_withDelegateUI(scanRequest(0x02, 0), &ui), 0);
    const Bytes& reserve = rig.scanner->commands().front().block;
    // The block above is taken from the first command in the log; this makes sure that it is the
    // reservation.
    ASSERT_EQ(rig.scanner->commands().front().name, "ReserveUnit");
    EXPECT_EQ(reserve[3] & 1, 1);
    // Built from iterators, so zero bytes in the block do not end the text early and the search
    // covers the whole command.
    const std::string text(reserve.begin(), reserve.end());
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

}  // namespace
