/*
 * Drives the scan engine's device operations against a scripted scanner and compares result codes,
 * filled records and the commands sent. Tests load page bytes or replies into a FakeScannerScript,
 * build a DeviceRig from it, call one or more engine operations and then look at the outputs and
 * the scanner's command sequence. The areas covered are the mode pages, the scan setting pages,
 * the address-book commands, exceptions thrown during an exchange and the scan button. Tests that
 * count log lines install a recording log and must take it out again before it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/ScanExecute/testing/MRVFakeScanner.h"
#include "platform/syslog/SystemLog.h"

namespace {

using mrv_fake::Bytes;
using mrv_fake::FakeConnection;
using mrv_fake::FakeReply;
using mrv_fake::FakeScanner;
using mrv_fake::FakeScannerScript;
using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Capacity = comKorvalenNdLoomfieldScannerMRVDeviceCapacity;

// Ties an engine to a fake scanner for one test. Member order matters: record and scanner are read
// while engine is constructed, and connection needs its null value before the engine's factory
// stores a pointer in it. Declared after engine, connection would be set back to null.
struct DeviceRig {
    explicit DeviceRig(FakeScannerScript script, _MRVDeviceInfor r = {})
        : record(withType(r)),
          scanner(std::make_shared<FakeScanner>(std::move(script))),
          engine(record, [this](const _MRVDeviceInfor&) {
              // The engine owns the connection. The rig keeps a plain pointer so that a test can
              // still reach the fake, and that pointer is good for as long as the engine holds
              // this connection.
              auto c = std::make_unique<FakeConnection>(scanner);
              connection = c.get();
              return c;
          }) {
        // An empty pause lets the engine go through its retries without real waiting time.
        engine.setRetryPauseForTesting([] {});
    }
    // Takes the record by value and sets the type on the copy, so the rig runs as a network device
    // whatever type the test left in its record, and the test's own record stays as it was.
    static _MRVDeviceInfor withType(_MRVDeviceInfor r) {
        r.type = kMRVDeviceTypeNetwork;
        return r;
    }
    _MRVDeviceInfor record;
    std::shared_ptr<FakeScanner> scanner;
    FakeConnection* connection = nullptr;
    Engine engine;
};

// The lines of the system log that hold text.
int linesWith(const platform::RecordingSystemLog& log, const std::string& text) {
    int n = 0;
    // The comparison adds 1 or 0, so an entry counts once even when the text occurs in it twice.
    for (const auto& entry : log.entries()) n += entry.text.find(text) != std::string::npos;
    return n;
}

// Builds a full 46-byte page; index 45 is the last byte the engine needs, so one byte less makes
// the page short. The eight sizes fill bytes 8 to 23, high byte first: 10200 is 0x27D8, so
// sizes[1] puts 0x27 in byte 10 and 0xD8 in byte 11.
Bytes subDevicesPage() {
    Bytes page(46, 0);
    page[2] = 0x01;  // feeder
    page[5] = 0x3C;  // two-sided, back side 3
    const std::uint16_t sizes[8] = {300, 10200, 400, 14040, 1800, 10200, 1900, 16800};
    for (int i = 0; i < 8; ++i) {
        page[8 + 2 * i] = static_cast<std::uint8_t>(sizes[i] >> 8);
        page[9 + 2 * i] = static_cast<std::uint8_t>(sizes[i]);
    }
    // The image type is the low half of this byte: 0x16 is read as 6.
    page[45] = 0x16;
    return page;
}

TEST(DeviceInformation, ReadsBothModePages) {
    // The same page is read with the record's back-side flag off and on. Only the back-side
    // direction may differ between the two turns.
    for (const std::uint8_t backSide : {0, 1}) {
        FakeScannerScript s;
        // The last two bytes are the divisor, high byte first: 0x00FE is 254.
        s.modeSenseMUP = {0x03, 0x06, 0x00, 0x00, 0x00, 0xFE};
        s.modeSenseSDP = subDevicesPage();
        _MRVDeviceInfor record{};
        record.isSupportBackSideDevice = backSide;
        DeviceRig rig(s, record);
        Capacity capacity;
        // Both flags start as false, so finding them true afterwards shows that the call stored
        // them.
        capacity.setSupportADF(false);
        capacity.setDuplex(false);
        ASSERT_TRUE(rig.engine.getDeviceInformation(&capacity));
        EXPECT_EQ(rig.scanner->sequence(), "ModeSense ModeSense");
        EXPECT_EQ(capacity.basicMeasureUnit(), 0);
        EXPECT_EQ(capacity.measureUnitDivisor(), 254);
        EXPECT_TRUE(capacity.supportADF());
        EXPECT_TRUE(capacity.duplex());
        // 0x3C is 0011 1100 in binary. Bits 2 and 3 give 3, and that value is stored only if the
        // record's flag is set; otherwise the direction is 0.
        EXPECT_EQ(capacity.backSideDirection(), backSide ? 3 : 0);
        EXPECT_EQ(capacity.minSizeFlatbedX(), 300);
        EXPECT_EQ(capacity.maxSizeFlatbedX(), 10200);
        EXPECT_EQ(capacity.minSizeFlatbedY(), 400);
        EXPECT_EQ(capacity.maxSizeFlatbedY(), 14040);
        EXPECT_EQ(capacity.minSizeAdfX(), 1800);
        EXPECT_EQ(capacity.maxSizeAdfX(), 10200);
        EXPECT_EQ(capacity.minSizeAdfY(), 1900);
        EXPECT_EQ(capacity.maxSizeAdfY(), 16800);
        EXPECT_EQ(capacity.deviceSupportedImageType(), 6);
    }
}

// Each flag comes from its own bits only: the neighbouring bit fields of the same byte set.
TEST(DeviceInformation, FlagsReadOnlyTheirOwnBits) {
    struct Case {
        std::uint8_t byte2, byte5, byte45;
        std::uint8_t backSideFlag;
        bool adf, duplex;
        std::uint8_t backSide, imageType;
    };
    // The rows pin down the masks. Byte 2 counts as a feeder when either of its two low bits is
    // set, so 0x02 passes and 0xFC does not. In byte 5, bits 4 and 5 mean two-sided and bits 2 and
    // 3 hold the back side, so 0xC3 sets neither.
    const Case cases[] = {
        {0x01, 0x30, 0x16, 1, true, true, 0, 6},    // two-sided only
        {0xFC, 0x0C, 0xF1, 1, false, false, 3, 1},  // back side only; high nibble of 45 ignored
        {0x02, 0x0C, 0x04, 0, true, false, 0, 4},   // back side not read without the flag
        {0x00, 0xC3, 0x00, 1, false, false, 0, 0},  // bits outside the fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte5 0x" << std::hex << int{c.byte5});
        FakeScannerScript s;
        s.modeSenseMUP = {0x03, 0x06, 0x01, 0x00, 0x04, 0xB0};
        // Starts from a valid page and changes just the three bytes under test, so a wrong result
        // can be traced to them.
        s.modeSenseSDP = subDevicesPage();
        s.modeSenseSDP[2] = c.byte2;
        s.modeSenseSDP[5] = c.byte5;
        s.modeSenseSDP[45] = c.byte45;
        _MRVDeviceInfor record{};
        record.isSupportBackSideDevice = c.backSideFlag;
        DeviceRig rig(s, record);
        Capacity capacity;
        ASSERT_TRUE(rig.engine.getDeviceInformation(&capacity));
        EXPECT_EQ(capacity.supportADF(), c.adf);
        EXPECT_EQ(capacity.duplex(), c.duplex);
        EXPECT_EQ(capacity.backSideDirection(), c.backSide);
        EXPECT_EQ(capacity.deviceSupportedImageType(), c.imageType);
    }
}

TEST(DeviceInformation, ShortPagesFailAndDeviceErrorsDoNot) {
    {
        FakeScannerScript s;
        s.modeSenseMUP = {0x03, 0x06, 0x00, 0x00, 0x00, 0xFE};
        // 45 bytes is one short of the page. The unit page before it is complete, which is why the
        // divisor is already stored when the call fails.
        s.modeSenseSDP = Bytes(45, 0);
        DeviceRig rig(s);
        Capacity capacity;
        EXPECT_FALSE(rig.engine.getDeviceInformation(&capacity));
        EXPECT_EQ(capacity.measureUnitDivisor(), 254);  // stored before the short page
    }
    {
        FakeScannerScript s;
        // Five bytes is one short of the unit page. The call stops there, and the sequence below
        // shows that the sub-device page is not requested.
        s.modeSenseMUP = {0x03, 0x06, 0x01, 0x00, 0x04};
        DeviceRig rig(s);
        Capacity capacity;
        EXPECT_FALSE(rig.engine.getDeviceInformation(&capacity));
        EXPECT_EQ(rig.scanner->sequence(), "ModeSense");
    }
    {
        // A busy answer that still carries the page is used.
        FakeScannerScript s;
        // Scripted replies are used up in order: the first answers the unit page request, the
        // second the sub-device page request.
        s.scripted["ModeSense"] = {FakeReply{0x08, 0, {0x03, 0x06, 0x01, 0x00, 0x04, 0xB0}},
                                   FakeReply{0x08, 0, subDevicesPage()}};
        DeviceRig rig(s);
        Capacity capacity;
        EXPECT_TRUE(rig.engine.getDeviceInformation(&capacity));
        EXPECT_EQ(capacity.deviceSupportedImageType(), 6);
    }
    DeviceRig rig(FakeScannerScript{});
    EXPECT_FALSE(rig.engine.getDeviceInformation(nullptr));
}

// Builds a 32-byte setting page whose plain fields hold values that differ from their neighbours,
// so that a field read from the wrong offset shows up. The argument goes into bytes 20 and 21,
// high byte first, and tells the engine whether an extended page follows: 0 means none, 96 means a
// second request.
Bytes settingPage(std::uint16_t extendedSize) {
    Bytes p(32, 0);
    p[0] = 0x01;
    p[1] = 0x02;
    p[2] = 3;
    p[3] = 4;
    p[4] = 0x01;
    p[5] = 0x2C;  // 300
    p[6] = 0x02;
    p[7] = 0x58;  // 600
    // 0xE3 is 11 1 00011 in binary: the top two bits give 3, the next bit is the flag, and the low
    // bits give 3.
    p[8] = 0xE3;  // reserved 3, both, binding 3
    p[9] = 9;
    p[10] = 10;
    p[12] = 0x45;
    // 0xC0 is 1 10 00000 in binary: the top bit is the flag and the next two give 2.
    p[14] = 0xC0;  // reserved4, background removal 2
    p[15] = 0x82;  // edge emphasis 2, reserved5 2
    // 0x60 is 01 10 0000 in binary: the top pair gives 1 and the next pair gives 2.
    p[16] = 0x60;  // frame removal unit 1, inner 2
    p[17] = 17;
    p[18] = 18;
    p[19] = 19;
    p[20] = static_cast<std::uint8_t>(extendedSize >> 8);
    p[21] = static_cast<std::uint8_t>(extendedSize);
    return p;
}

TEST(ScanSettingPage, FillsThePageRecord) {
    FakeScannerScript s;
    // One sheet in the feeder is what makes the paper flag come back true after TestUnitReady.
    s.sheets = 1;
    s.settingPage = settingPage(0);
    DeviceRig rig(s);
    _MRVEventScanSettingPage page;
    // Filling the records with 0xAA means that a number the engine forgets to write does not pass
    // by happening to be zero.
    std::memset(&page, 0xAA, sizeof page);
    _MRVEventScanSettingExtendedPage extended;
    std::memset(&extended, 0xAA, sizeof extended);
    bool paper = false;
    ASSERT_EQ(rig.engine.getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                  &page, &extended, &paper),
              0);
    EXPECT_EQ(rig.scanner->sequence(), "TestUnitReady ModeSense");
    EXPECT_TRUE(paper);
    EXPECT_EQ(page.fileFormat, 0x0102);
    EXPECT_EQ(page.fileCompression, 3);
    EXPECT_EQ(page.documentSize, 4);
    EXPECT_EQ(page.resolutionH, 300);
    EXPECT_EQ(page.resolutionV, 600);
    EXPECT_EQ(page.reserved1, 3);
    EXPECT_TRUE(page.both);
    EXPECT_EQ(page.originalBinding, 3);
    EXPECT_EQ(page.contrast, 9);
    EXPECT_EQ(page.brightness, 10);
    EXPECT_EQ(page.imageComposition, 0x45);
    EXPECT_TRUE(page.reserved4);
    EXPECT_EQ(page.backgroundRemoval, 2);
    EXPECT_EQ(page.edgeEmphasis, 2);
    EXPECT_EQ(page.reserved5, 2);
    EXPECT_EQ(page.frameRemovalUnit, 1);
    EXPECT_EQ(page.innerFrameRemovalUnit, 2);
    EXPECT_EQ(page.frameVerticalRemoval, 17);
    EXPECT_EQ(page.frameHorizontalRemoval, 18);
    EXPECT_EQ(page.innerFrameRemoval, 19);
    EXPECT_EQ(page.extendedPageSize, 0);
    // No extended page: the record is cleared and no second ModeSense goes out.
    EXPECT_EQ(extended.fileNameType, 0);
    EXPECT_EQ(extended.addingString[0], '\0');
}

// One combination of page lengths. The setting page is cut to settingBytes, the extended page has
// extendedBytes, and filled tells whether the extended record should hold data afterwards.
struct ExtendedCase {
    const char* name;
    std::size_t settingBytes;
    std::size_t extendedBytes;
    std::int32_t result;
    bool filled;
};

class ScanSettingExtended : public ::testing::TestWithParam<ExtendedCase> {};

TEST_P(ScanSettingExtended, ShortPagesFollowTheRules) {
    const ExtendedCase& c = GetParam();
    FakeScannerScript s;
    // The announced size of 96 makes the engine ask for the extended page, provided the setting
    // page itself arrives whole.
    s.settingPage = settingPage(96);
    s.settingPage.resize(c.settingBytes);
    s.extendedPage = Bytes(c.extendedBytes, 'A');
    // The first two bytes exist only when the page has at least two; the case without a body has
    // none to write to.
    if (c.extendedBytes > 1) {
        s.extendedPage[0] = 2;
        s.extendedPage[1] = 1;
    }
    DeviceRig rig(s);
    _MRVEventScanSettingPage page{};
    _MRVEventScanSettingExtendedPage extended{};
    EXPECT_EQ(rig.engine.getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                  &page, &extended, nullptr),
              c.result);
    if (c.filled) {
        EXPECT_EQ(extended.fileNameType, 2);
        EXPECT_EQ(extended.folderCreate, 1);
        // The body holds 94 letters after its first two bytes, but the text field takes 34 and is
        // then terminated, so the copy must stop at the field's own length.
        EXPECT_EQ(std::string(extended.addingString), std::string(34, 'A'));
    } else {
        EXPECT_EQ(extended.fileNameType, 0);
        EXPECT_EQ(extended.addingString[0], '\0');
    }
}

// A missing extended body is an error (1029), while a body of 95 bytes instead of 96 still returns
// 0 and leaves the record empty. A short setting page fails with 1029 even though the extended
// page is complete.
INSTANTIATE_TEST_SUITE_P(Pages, ScanSettingExtended,
                         ::testing::Values(ExtendedCase{"Complete", 32, 96, 0, true},
                                           ExtendedCase{"ExtendedBodyOneShort", 32, 95, 0, false},
                                           ExtendedCase{"ExtendedWithoutBody", 32, 0, 1029, false},
                                           ExtendedCase{"SettingPageOneShort", 31, 96, 1029, false},
                                           ExtendedCase{"SettingPageWithoutBody", 0, 96, 1029,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null page record is refused with 1032. A device status of 0x24 is returned as 1012, and the
// page that came with it is not copied, so fileFormat stays 0.
TEST(ScanSettingPage, FailuresOfTheCommandsAreReturned) {
    DeviceRig noRecord(FakeScannerScript{});
    EXPECT_EQ(noRecord.engine.getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                  nullptr, nullptr, nullptr),
              1032);
    FakeScannerScript s;
    s.settingPage = settingPage(0);
    s.scripted["ModeSense"] = {FakeReply{0x24, 0, settingPage(0)}};
    DeviceRig rig(s);
    _MRVEventScanSettingPage page{};
    EXPECT_EQ(rig.engine.getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                  &page, nullptr, nullptr),
              1012);
    EXPECT_EQ(page.fileFormat, 0);
}

// Address-book commands: the reply body arrives encrypted with the model's key.
struct PabCase {
    const char* name;
    std::uint8_t status;
    std::size_t bodyBytes;  // plain bytes before encryption; 7 sends 7 raw bytes
    std::int32_t result;
};

class AddressBook : public ::testing::TestWithParam<PabCase> {};

TEST_P(AddressBook, GetPabAndDownloadDecryptTheReply) {
    const PabCase& c = GetParam();
    _MRVDeviceInfor record{};
    record.type = kMRVDeviceTypeNetwork;
    // The builder gets the same record as the rig, so the test encrypts with the key the engine
    // will use for decryption.
    const comKorvalenNdLoomfieldScannerMRVECBAdderess builder(record);
    Bytes plain(c.bodyBytes);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i + 1);
    Bytes body;
    // The cipher works on blocks of 8 bytes. An empty body or one of 7 bytes is sent as it is, to
    // reach the engine's own length check.
    if (c.bodyBytes % 8 == 0 && c.bodyBytes > 0) {
        body = *builder.arrayEcbEncrypt_withLen(plain.data(), static_cast<int>(plain.size()));
    } else {
        body = plain;
    }
    for (const bool download : {false, true}) {
        FakeScannerScript s;
        s.scripted[download ? "PabDownload" : "GetPAB"] = {FakeReply{c.status, 0, body}};
        DeviceRig rig(s, record);
        // The marker byte shows two things: a failed call leaves the output alone, and a
        // successful one replaces the content instead of appending to it.
        Bytes out = {0xEE};
        const std::int32_t result =
            download
                ? rig.engine.RunCommand_PABDOWNLOAD_outData(_MRVCommandPABDOWNLOADParam{}, &out)
                : rig.engine.RunCommand_GetPAB_with_OutData(_MRVCommandGetPABParam{}, &out);
        EXPECT_EQ(result, c.result) << (download ? "PabDownload" : "GetPAB");
        if (c.result == 0) {
            EXPECT_EQ(out, plain);
        } else {
            EXPECT_EQ(out, Bytes{0xEE});
        }
        EXPECT_EQ(rig.scanner->commands().front().clientID, 0);
    }
}

// The busy case carries a valid 16-byte body and still returns 1015, so the device status decides
// before the body is looked at.
INSTANTIATE_TEST_SUITE_P(Replies, AddressBook,
                         ::testing::Values(PabCase{"Records", 0, 64, 0},
                                           PabCase{"NoBody", 0, 0, 1014},
                                           PabCase{"Busy", 0x83, 16, 1015},
                                           PabCase{"NotWholeCipherBlocks", 0, 7, 1014}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressBook, WritesReturnTheDeviceResult) {
    FakeScannerScript s;
    // RunCommand_DelAndSetPAB goes out under the SetPAB name too, so it takes the second of these
    // replies: the plain write gets 0 and the combined one gets 0x86, returned as 1018.
    s.scripted["SetPAB"] = {FakeReply{0, 0, {}}, FakeReply{0x86, 0, {}}};
    s.scripted["PabUpload"] = {FakeReply{0x84, 0, {}}};
    DeviceRig rig(s);
    _MRVCommandSetPABParam set{};
    set.infoType = 1;
    set.number = 1;
    set.data = Bytes(16, 1);
    EXPECT_EQ(rig.engine.RunCommand_SetPAB(set), 0);
    _MRVCommandDelAndSetPABParam delAndSet{};
    delAndSet.deleteData = Bytes(8, 1);
    delAndSet.setData = Bytes(8, 2);
    delAndSet.deleteNumber = delAndSet.setNumber = 1;
    EXPECT_EQ(rig.engine.RunCommand_DelAndSetPAB(delAndSet), 1018);
    _MRVCommandPABUPLOADParam upload{};
    upload.data = Bytes(16, 3);
    EXPECT_EQ(rig.engine.RunCommand_PABUPLOAD(upload), 1016);
    EXPECT_EQ(rig.scanner->sequence(), "SetPAB SetPAB PabUpload");
    Bytes out;
    // Without an output buffer the call returns 1000.
    EXPECT_EQ(rig.engine.RunCommand_GetPAB_with_OutData(_MRVCommandGetPABParam{}, nullptr), 1000);
}

TEST(AddressBook, ARefusalIsLoggedOnce) {
    FakeScannerScript s;
    s.scripted["PabUpload"] = {FakeReply{0x84, 0, {}}};
    DeviceRig rig(s);
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    _MRVCommandPABUPLOADParam upload{};
    upload.data = Bytes(16, 3);
    EXPECT_EQ(rig.engine.RunCommand_PABUPLOAD(upload), 1016);
    // The log is a local object, so the global pointer must be cleared before the test ends or
    // later logging would use a destroyed object.
    platform::setSystemLogForTesting(nullptr);
    EXPECT_EQ(linesWith(log, "ERRCODE: "), 1);
}

// A failed allocation in any exchange: each operation gives its failure value and one log line.
TEST(DeviceOperations, AnExceptionIsCaughtAtTheOperation) {
    using Operation = std::function<std::int32_t(Engine&)>;
    // One row per operation, with the value it must return when the exchange throws. The values
    // differ: 1000 for the address-book commands, 1032 for the setting page, and false, mapped to
    // -1, for the device information.
    const struct {
        const char* name;
        Operation run;
        std::int32_t failure;
    } cases[] = {
        {"getDeviceInformation",
         [](Engine& e) {
             Capacity capacity;
             return e.getDeviceInformation(&capacity) ? 0 : -1;
         },
         -1},
        {"getScanSettingPage",
         [](Engine& e) {
             _MRVEventScanSettingPage page{};
             return e.getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
                 &page, nullptr, nullptr);
         },
         1032},
        {"GetPAB",
         [](Engine& e) {
             Bytes out;
             return e.RunCommand_GetPAB_with_OutData(_MRVCommandGetPABParam{}, &out);
         },
         1000},
        {"SetPAB", [](Engine& e) { return e.RunCommand_SetPAB(_MRVCommandSetPABParam{}); }, 1000},
        {"DelAndSetPAB",
         [](Engine& e) { return e.RunCommand_DelAndSetPAB(_MRVCommandDelAndSetPABParam{}); }, 1000},
        {"PABDOWNLOAD",
         [](Engine& e) {
             Bytes out;
             return e.RunCommand_PABDOWNLOAD_outData(_MRVCommandPABDOWNLOADParam{}, &out);
         },
         1000},
        {"PABUPLOAD", [](Engine& e) { return e.RunCommand_PABUPLOAD(_MRVCommandPABUPLOADParam{}); },
         1000},
    };
    for (const auto& c : cases) {
        DeviceRig rig(FakeScannerScript{});
        // Throws on whatever exchange comes first, so each operation fails at its first command.
        // The rig is new on every turn, and its connection already exists because the engine's
        // constructor has run the factory.
        rig.connection->tamper = [](std::uint8_t, Bytes&) -> bool { throw std::bad_alloc(); };
        platform::RecordingSystemLog log;
        platform::setSystemLogForTesting(&log);
        EXPECT_EQ(c.run(rig.engine), c.failure) << c.name;
        platform::setSystemLogForTesting(nullptr);
        EXPECT_EQ(linesWith(log, "exception : "), 1) << c.name;
    }
}

// For a network device the call returns false at once, and the empty sequence shows that no
// command was sent.
TEST(ScanButton, NetworkEngineDoesNotWait) {
    DeviceRig rig(FakeScannerScript{});
    EXPECT_FALSE(rig.engine.GetInterruptEventScanToPC());
    EXPECT_EQ(rig.scanner->sequence(), "");
}

}  // namespace
