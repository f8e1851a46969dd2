// The device operations through the device emulator, over the network and over the USB double.
#include "Listernak/DeviceAccess/LstkDevice.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "Listernak/DeviceAccess/LSTKDataEquality.h"
#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkStartup.h"
#include "Listernak/DeviceAccess/testing/EmulatedDevice.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "Listernak/DeviceAccess/testing/RecordingProgress.h"
#include "Listernak/DeviceAccess/testing/UsbBench.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using device_emulator::AddressBookStore;
using device_emulator::Bytes;
using device_emulator::EmulatorConfig;
using lstktest::SetText;

// USB location the emulated device is plugged in at, shared by the fixture and the status test.
constexpr std::uint32_t kLocation = 0x01500000;
// Passed by the tests that do not look at progress. Those that check the recorded percentages pass
// 0 in its place.
constexpr std::uint32_t kNoWindow = 0x800;

// ASSERT_TRUE returns from the function it stands in, so it needs one returning void; both suites
// share this one for their set-up.
void LoadBundle() { ASSERT_TRUE(lstktest::LoadLibraryBundle()); }

// Device entries laid out by hand, as the device keeps them.
void PutText(Bytes& record, std::size_t at, std::string_view text) {
    // Writes no terminator and checks no bounds: the record must be zero-filled beforehand, and
    // the text must end inside its field.
    std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}
// High byte first. Port 445 is 0x01BD and is stored as 0x01, 0xBD.
void PutBe16(Bytes& record, std::size_t at, std::uint16_t v) {
    record[at] = static_cast<std::uint8_t>(v >> 8);
    record[at + 1] = static_cast<std::uint8_t>(v);
}
// Fixed 90 bytes: id at 0, name at 2, number at 36 and the flag at 88. Unused bytes stay zero,
// which ends the texts.
Bytes FaxEntry(std::uint16_t id, std::string_view name, std::string_view number,
               std::uint8_t flag = 0) {
    Bytes r(90, 0);
    PutBe16(r, 0, id);
    PutText(r, 2, name);
    PutText(r, 36, number);
    r[88] = flag;
    return r;
}
// A 38-byte head and two bytes for each member. The ids {1, 7} make 42 bytes, with the count 2 at
// offset 36 and the members at 38 and 40.
Bytes FaxGroupEntry(std::uint16_t id, std::string_view name, std::vector<std::uint16_t> ids) {
    Bytes r(38 + 2 * ids.size(), 0);
    PutBe16(r, 0, id);
    PutText(r, 2, name);
    PutBe16(r, 36, static_cast<std::uint16_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) PutBe16(r, 38 + 2 * i, ids[i]);
    return r;
}
// Same head as a fax entry, but with a longer text field at 36, so the record is 102 bytes and has
// no flag.
Bytes EmailEntry(std::uint16_t id, std::string_view name, std::string_view address) {
    Bytes r(102, 0);
    PutBe16(r, 0, id);
    PutText(r, 2, name);
    PutText(r, 36, address);
    return r;
}
// Unlike the fax group, the count comes at 2 and pushes the name to 4. The members start at 38 in
// both, so mixing up the two layouts would spoil only the name and the count.
Bytes EmailGroupEntry(std::uint16_t id, std::string_view name, std::vector<std::uint16_t> ids) {
    Bytes r(38 + 2 * ids.size(), 0);
    PutBe16(r, 0, id);
    PutBe16(r, 2, static_cast<std::uint16_t>(ids.size()));
    PutText(r, 4, name);
    for (std::size_t i = 0; i < ids.size(); ++i) PutBe16(r, 38 + 2 * i, ids[i]);
    return r;
}
// Fixed 370 bytes. The read test checks the type, the port, the password at 204 and the share name
// at 336, so moving one of these offsets makes it fail.
Bytes ServerEntry(std::uint16_t id, std::string_view name, std::string_view address) {
    Bytes r(370, 0);
    PutBe16(r, 0, id);
    r[2] = 1;  // SMB
    PutText(r, 4, name);
    PutText(r, 38, address);
    PutBe16(r, 104, 445);
    PutText(r, 106, "scanner");
    PutText(r, 204, "secret");
    PutText(r, 238, "incoming");
    PutText(r, 336, "docs");
    return r;
}
// The subject and body records carry no id: the text starts at 0 and zeros fill the rest.
Bytes TextEntry(std::size_t size, std::string_view text) {
    Bytes r(size, 0);
    PutText(r, 0, text);
    return r;
}

// The book most tests start from, with six numbered entries: two fax numbers and one each of the
// other four kinds. The first argument of put() is the information id that also shows up as "id="
// in the recorded commands. The fax ids 1 and 7 leave a gap, so a test can tell ids from list
// positions.
AddressBookStore SampleBook() {
    AddressBookStore book;
    EXPECT_EQ(book.put(3, {FaxEntry(1, "Office", "0301-555", 1), FaxEntry(7, "Home", "0301-777")}),
              0);
    // Members are given by id, so these are "Office" and "Home" from the fax list above.
    EXPECT_EQ(book.put(4, {FaxGroupEntry(2, "All", {1, 7})}), 0);
    EXPECT_EQ(book.put(0, {EmailEntry(3, "Ann", "ann@example.com")}), 0);
    EXPECT_EQ(book.put(1, {EmailGroupEntry(1, "Friends", {3})}), 0);
    EXPECT_EQ(book.put(2, {ServerEntry(4, "Scans", "files.example.com")}), 0);
    EXPECT_EQ(book.put(5, {TextEntry(52, "Scan from the device")}), 0);
    EXPECT_EQ(book.put(6, {TextEntry(202, "Body text")}), 0);
    return book;
}

// Copies up to the first zero unit, so the field must be terminated. The result can be compared
// with a u"" literal, which a bare UniChar pointer cannot.
std::u16string Text(const UniChar* units) {
    std::u16string text;
    for (; *units != 0; ++units) text += static_cast<char16_t>(*units);
    return text;
}

// Each DeviceTest runs once for each value, so an expectation written there has to hold on both
// transports.
enum class Route { Network, Usb };

// The emulator on the route of the test, and the library's target set to it.
class DeviceTest : public ::testing::TestWithParam<Route> {
protected:
    static void SetUpTestSuite() { LoadBundle(); }

    // Can be called again within a test to change to another configuration. The book is taken by
    // value because the lock entry is added to it before it goes to the emulator.
    void Start(EmulatorConfig config = {}, AddressBookStore book = SampleBook()) {
        // The lock entry the device reports is the configured one.
        EXPECT_EQ(book.put(7, {config.lockInfo}), 0);
        // Torn down from the user to the used: the plugged device and the front end go before the
        // emulator and the bench they work on. After this both routes are empty, and only the one
        // under test is built again.
        plugged_.reset();
        front_.reset();
        usbDevice_.reset();
        bench_.reset();
        net_.reset();
        // Exactly one of net_ and usbDevice_ is set from here on, and Emulator() relies on that.
        if (GetParam() == Route::Network) {
            net_ = std::make_unique<lstktest::EmulatedDevice>(std::move(config));
            net_->device.setAddressBook(book);
            const std::string address = net_->Address();
            ASSERT_EQ(LstkDevice_SetDestinationDevice(nullptr, 1, cftest::str(address).get()), 0u);
        } else {
            bench_ = std::make_unique<lstktest::UsbBench>();
            usbDevice_ = std::make_unique<device_emulator::DeviceEmulator>(std::move(config));
            usbDevice_->setAddressBook(book);
            front_ = std::make_unique<device_emulator::UsbFrontEnd>(*usbDevice_);
            plugged_ = front_->attach(bench_->Host(), kLocation);
            ASSERT_EQ(LstkDevice_SetDestinationDevice(nullptr, 0, nullptr), 0u);
        }
    }
    // Valid only after Start(); before that both pointers are null.
    device_emulator::DeviceEmulator& Emulator() { return net_ ? net_->device : *usbDevice_; }
    // The address-book commands received, one "name fields" line each.
    std::vector<std::string> Writes() {
        // Leaves out the GetPAB reads, so an empty result means the device was not asked to change
        // anything.
        std::vector<std::string> lines;
        for (const auto& c : Emulator().commands()) {
            if (c.name != "GetPAB") lines.push_back(c.name + " " + c.fields);
        }
        return lines;
    }
    // The device with one fault rule, read into old; changed drops the last fax number and
    // renames the first e-mail address.
    void StartRefusingAndEdit(const char* rule, LSTKDATA& old, LSTKDATA& changed) {
        // The rule text must parse, since the result is dereferenced unchecked. An ASSERT failing
        // in here leaves only this helper, so the callers test HasFatalFailure() before going on.
        EmulatorConfig config;
        config.faults.push_back(*device_emulator::parseFaultRule(rule, nullptr));
        Start(config);
        ASSERT_EQ(Read(old), 0u);
        // One edit in the fax part and one in the e-mail part, so an update has both to write, the
        // fax part first.
        changed = old;
        changed.Records<tag_LSTK_FAX>().pop_back();
        changed.Records<tag_LSTK_EMAIL>()[0].name[0] = u'X';
    }
    // The default arguments suit a device without a lock: no window and an empty passcode.
    std::uint32_t Read(LSTKDATA& data, std::uint32_t flags = kNoWindow, const char* password = "") {
        return LstkDevice_ReadData(nullptr, &data, flags, cftest::str(password).get());
    }

    // Members are destroyed in reverse order, which gives the same sequence as the resets in
    // Start(): the plugged device first and the recorder last.
    lstktest::RecordingProgress progress_;
    std::unique_ptr<lstktest::EmulatedDevice> net_;
    std::unique_ptr<lstktest::UsbBench> bench_;
    std::unique_ptr<device_emulator::DeviceEmulator> usbDevice_;
    std::unique_ptr<device_emulator::UsbFrontEnd> front_;
    std::shared_ptr<platform::usb::testing::FakeDevice> plugged_;
};

// Follows the sample book through a whole read: the decoded fields first, then the percentages,
// then the commands the device received.
TEST_P(DeviceTest, ReadGivesTheEmulatorsRecordsWithProgress) {
    Start();
    LSTKDATA data;
    data.Records<tag_LSTK_MYFAX>().resize(1);  // PC-fax kinds are left alone
    data.Records<tag_LSTK_FAX>().resize(5);    // replaced
    ASSERT_EQ(Read(data, 0), 0u);

    const auto& fax = data.Records<tag_LSTK_FAX>();
    ASSERT_EQ(fax.size(), 2u);
    EXPECT_EQ(fax[0].id, 1);
    EXPECT_EQ(Text(fax[0].name), u"Office");
    EXPECT_EQ(Text(fax[0].faxNumber), u"0301-555");
    EXPECT_EQ(fax[0].flag, 1);
    EXPECT_EQ(fax[1].id, 7);
    const auto& groups = data.Records<tag_LSTK_FAX_GROUP>();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].memberCount, 2);
    EXPECT_EQ(groups[0].memberIds[1], 7);
    ASSERT_EQ(data.Records<tag_LSTK_EMAIL>().size(), 1u);
    EXPECT_EQ(Text(data.Records<tag_LSTK_EMAIL>()[0].address), u"ann@example.com");
    ASSERT_EQ(data.Records<tag_LSTK_EMAIL_GROUP>().size(), 1u);
    EXPECT_EQ(data.Records<tag_LSTK_EMAIL_GROUP>()[0].memberIds[0], 3);
    ASSERT_EQ(data.Records<tag_LSTK_SERVERADDRESS>().size(), 1u);
    const auto& server = data.Records<tag_LSTK_SERVERADDRESS>()[0];
    EXPECT_EQ(server.type, 1);
    EXPECT_EQ(server.port, 445);
    EXPECT_EQ(Text(server.password), u"secret");
    EXPECT_EQ(Text(server.shareName), u"docs");
    EXPECT_EQ(Text(data.Records<tag_LSTK_EMAIL_SUBJECT>().at(0).subject), u"Scan from the device");
    EXPECT_EQ(Text(data.Records<tag_LSTK_EMAIL_BODY>().at(0).body), u"Body text");
    EXPECT_EQ(data.Records<tag_LSTK_MYFAX>().size(), 1u);

    // Six entries of the numbered kinds and 2: after each kind 20 + read * 80 / 8.
    const auto& record = progress_.Record();
    // The first seven values are the fixed steps up to the end of the book information. The seven
    // after them are the five numbered kinds, the subject, and the closing 100.
    EXPECT_EQ(record.percents,
              (std::vector<int>{0, 3, 7, 10, 13, 17, 20, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(record.cancelEnabled, std::vector<bool>{true});
    EXPECT_EQ(record.closed, 1);
    // The lock entry, five book informations, seven kinds, each asked for up to its limit.
    const auto commands = Emulator().commands();
    // 1 + 5 + 7 commands. The body is read as well, though it has no percentage of its own.
    ASSERT_EQ(commands.size(), 13u);
    EXPECT_EQ(commands[0].fields, "check=0 type=1 id=7 start=1 count=1");
    EXPECT_EQ(commands[6].fields, "check=0 type=1 id=3 start=1 count=200");
    EXPECT_EQ(commands[12].fields, "check=0 type=1 id=6 start=1 count=1");
}

// With no numbered records total_ is 2. The five empty kinds leave the report at 20, and the
// subject moves it to 20 + 1 * 80 / 2 = 60.
TEST_P(DeviceTest, EmptyDeviceHasATotalOfTwo) {
    Start({}, AddressBookStore());
    LSTKDATA data;
    ASSERT_EQ(Read(data, 0), 0u);
    // The device keeps one (empty) subject record; it alone moves the report.
    EXPECT_EQ(progress_.Record().percents,
              (std::vector<int>{0, 3, 7, 10, 13, 17, 20, 20, 20, 20, 20, 20, 60, 100}));
    EXPECT_TRUE(data.Records<tag_LSTK_FAX>().empty());
}

// The same locked device is read four times: without a passcode, with the administrator flag, with
// a wrong passcode and with the right one.
TEST_P(DeviceTest, FaxLockNeedsAPasswordUnlessTheAdministratorLockIsAsked) {
    EmulatorConfig config;
    config.lockInfo = {0, 1, 0, 0};
    config.faxPassword = 1234;
    Start(config);
    LSTKDATA data;
    EXPECT_EQ(Read(data, kNoWindow, ""), LSTKERR_PAB_AUTH);
    // The refusal comes before any book information is asked for, so the caller's lists stay
    // empty.
    EXPECT_EQ(Emulator().commands().size(), 1u);  // only the lock entry
    EXPECT_TRUE(data.Records<tag_LSTK_FAX>().empty());

    Emulator().clearCommands();
    // 0x8 selects the administrator lock, which this device does not have set, so the read
    // succeeds without a passcode.
    EXPECT_EQ(Read(data, kNoWindow | 0x8, ""), 0u);
    EXPECT_EQ(data.Records<tag_LSTK_FAX>().size(), 2u);
    // rfind() with position 0 matches only at the start of the text, so this checks that every
    // command began with "check=0".
    for (const auto& c : Emulator().commands()) EXPECT_EQ(c.fields.rfind("check=0", 0), 0u);

    Emulator().clearCommands();
    EXPECT_EQ(Read(data, kNoWindow, "1111"), LSTKERR_PAB_AUTH);
    EXPECT_EQ(Read(data, kNoWindow, "1234"), 0u);
    // Once the passcode is accepted, the commands that follow carry the fax check, seen here on
    // the last one.
    EXPECT_EQ(Emulator().commands().back().fields.rfind("check=2", 0), 0u);
}

// Fixes the exact order of the write commands. The order matters because groups refer to their
// members by id.
TEST_P(DeviceTest, UpdateWritesChangedPartsDeletionsFirstThenReadsBack) {
    Start();
    LSTKDATA old;
    ASSERT_EQ(Read(old), 0u);
    LSTKDATA changed = old;
    // The second fax entry gets the new id 9, so the group's second member has to change from 7 to
    // 9 with it.
    changed.Records<tag_LSTK_FAX>()[1] = lstktest::FaxRecord(9, u"Nine", u"099");
    changed.Records<tag_LSTK_FAX_GROUP>()[0].memberIds[1] = 9;
    changed.Records<tag_LSTK_EMAIL>()[0].address[0] = u'b';
    // Drops the commands of the first read, so that only those of the update are examined.
    Emulator().clearCommands();
    LSTKDATA out;
    ASSERT_EQ(
        LstkDevice_UpdateData(nullptr, &old, &changed, &out, kNoWindow, cftest::str("").get()), 0u);
    // The fax list goes as one combined delete and set, while the other kinds use separate
    // commands. The server part was not edited, so no command has id=2. Subject and body come
    // last.
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            "DelAndSetPAB check=0 delete=2 type=1 id=3 start=0 count=2",
                            "SetPAB check=0 delete=1 type=2 id=4",
                            "SetPAB check=0 type=1 id=4 start=0 count=1",
                            "SetPAB check=0 delete=1 type=2 id=1",
                            "SetPAB check=0 delete=1 type=2 id=0",
                            "SetPAB check=0 type=1 id=0 start=0 count=1",
                            "SetPAB check=0 type=1 id=1 start=0 count=1",
                            "SetPAB check=0 type=1 id=5 start=0 count=1",
                            "SetPAB check=0 type=1 id=6 start=0 count=1",
                        }));
    ASSERT_EQ(out.Records<tag_LSTK_FAX>().size(), 2u);
    EXPECT_EQ(out.Records<tag_LSTK_FAX>()[1].id, 9);
    EXPECT_EQ(Text(out.Records<tag_LSTK_EMAIL>()[0].address), u"bnn@example.com");

    // The same data again: only the subject and the body are written.
    Emulator().clearCommands();
    // One object serves as old, new and result. This works because the result is filled only after
    // the writing is over.
    ASSERT_EQ(LstkDevice_UpdateData(nullptr, &out, &out, &out, kNoWindow, cftest::str("").get()),
              0u);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"SetPAB check=0 type=1 id=5 start=0 count=1",
                                                  "SetPAB check=0 type=1 id=6 start=0 count=1"}));
    // 0x40 writes nothing and reads the device.
    Emulator().clearCommands();
    LSTKDATA readBack;
    // The edits in changed must not reach the device, and the data returned is what the device
    // holds.
    ASSERT_EQ(LstkDevice_UpdateData(nullptr, &old, &changed, &readBack, kNoWindow | 0x40,
                                    cftest::str("").get()),
              0u);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(readBack.Records<tag_LSTK_FAX>().size(), 2u);
}

// Three states are in play: what the caller read, what the caller wants, and a fax list changed on
// the device in between.
TEST_P(DeviceTest, ChangesMadeOnTheDeviceMeanwhileAreOverwrittenOnlyWhenAllowed) {
    Start();
    LSTKDATA old;
    ASSERT_EQ(Read(old), 0u);
    LSTKDATA changed = old;
    changed.Records<tag_LSTK_FAX>()[0].name[0] = u'X';
    AddressBookStore meanwhile = SampleBook();
    ASSERT_EQ(meanwhile.put(3, {FaxEntry(9, "Added", "09")}), 0);
    Emulator().setAddressBook(meanwhile);
    Emulator().clearCommands();
    platform::ui::testing::ScriptedUser user;
    // Queued before the call, because the alert runs inside it and would otherwise have no answer.
    user.answerNextAlertWithButton(Lstk::LocalizedText("IDCANCEL"));
    LSTKDATA out;
    EXPECT_EQ(LstkDevice_UpdateData(nullptr, &old, &changed, &out, kNoWindow | 0x20,
                                    cftest::str("").get()),
              LSTKERR_CANCEL);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    // Declining ends the call during the comparison, before the first write command.
    EXPECT_TRUE(Writes().empty());
    // Without 0x20 the device is overwritten without a question.
    EXPECT_EQ(
        LstkDevice_UpdateData(nullptr, &old, &changed, &out, kNoWindow, cftest::str("").get()), 0u);
    // Still the one alert from the first call, so the second update asked nothing.
    EXPECT_EQ(user.shownAlerts().size(), 1u);
    ASSERT_EQ(out.Records<tag_LSTK_FAX>().size(), 2u);
    // The caller's list replaces the one on the device without merging: "Added" is gone and the
    // edited "Office" is in place.
    EXPECT_EQ(Text(out.Records<tag_LSTK_FAX>()[0].name), u"Xffice");
}

// The e-mail and server edits show that the write carries on after the fax part was refused.
TEST_P(DeviceTest, FaxJobOnTheDeviceSkipsTheFaxPartOnly) {
    LSTKDATA old, changed;
    StartRefusingAndEdit("SetPAB status=0x87 infoid=3 times=0", old, changed);
    if (HasFatalFailure()) return;
    changed.Records<tag_LSTK_SERVERADDRESS>()[0].port = 139;
    LSTKDATA out;
    EXPECT_EQ(
        LstkDevice_UpdateData(nullptr, &old, &changed, &out, kNoWindow, cftest::str("").get()),
        LSTKERR_PAB_IN_USE);
    // Emptied on purpose with LSTKERR_PAB_IN_USE, although the device still holds both fax
    // numbers, as the last check shows.
    EXPECT_TRUE(out.Records<tag_LSTK_FAX>().empty());
    EXPECT_TRUE(out.Records<tag_LSTK_FAX_GROUP>().empty());
    EXPECT_EQ(Text(out.Records<tag_LSTK_EMAIL>().at(0).name), u"Xnn");
    EXPECT_EQ(out.Records<tag_LSTK_SERVERADDRESS>().at(0).port, 139);
    EXPECT_EQ(Emulator().addressBook().records(3).size(), 2u);  // the fax part stayed
}

// The device takes the fax part, then refuses the e-mail part: the caller learns what it holds.
TEST_P(DeviceTest, APartRefusedAfterAnotherWasTakenHandsBackTheDevicesData) {
    LSTKDATA old, changed;
    // Information id 0 is the e-mail address list, which comes after the fax part in the write.
    StartRefusingAndEdit("SetPAB status=0x87 infoid=0 times=0", old, changed);
    if (HasFatalFailure()) return;
    LSTKDATA out;
    // The same code as for a skipped fax part, but by the other path: the refusal ends the write,
    // and the fax lists are handed back filled instead of cleared.
    EXPECT_EQ(
        LstkDevice_UpdateData(nullptr, &old, &changed, &out, kNoWindow, cftest::str("").get()),
        LSTKERR_PAB_IN_USE);
    // An independent read is the yardstick, so each list in out is compared with what the device
    // really holds after the broken-off write.
    LSTKDATA fresh;
    ASSERT_EQ(Read(fresh), 0u);
    EXPECT_EQ(fresh.Records<tag_LSTK_FAX>().size(), 1u) << "the fax part was taken";
    EXPECT_TRUE(Lstk::IsEqual(out.Records<tag_LSTK_FAX>(), fresh.Records<tag_LSTK_FAX>()));
    EXPECT_TRUE(
        Lstk::IsEqual(out.Records<tag_LSTK_FAX_GROUP>(), fresh.Records<tag_LSTK_FAX_GROUP>()));
    EXPECT_TRUE(Lstk::IsEqual(out.Records<tag_LSTK_EMAIL>(), fresh.Records<tag_LSTK_EMAIL>()));
    EXPECT_TRUE(
        Lstk::IsEqual(out.Records<tag_LSTK_EMAIL_GROUP>(), fresh.Records<tag_LSTK_EMAIL_GROUP>()));
    EXPECT_TRUE(Lstk::IsEqual(out.Records<tag_LSTK_SERVERADDRESS>(),
                              fresh.Records<tag_LSTK_SERVERADDRESS>()));
}

// Three devices in one test, each Start() replacing the one before: the older record form, a
// correct reply checksum and a wrong one.
TEST_P(DeviceTest, VersionZeroBookAndReplyChecksums) {
    EmulatorConfig config;
    config.pabVersion = 0;
    Start(config);
    LSTKDATA data;
    ASSERT_EQ(Read(data), 0u);
    ASSERT_EQ(data.Records<tag_LSTK_FAX>().size(), 2u);
    EXPECT_EQ(data.Records<tag_LSTK_FAX>()[0].flag, 0);  // the 88-byte form has none
    EXPECT_EQ(Text(data.Records<tag_LSTK_FAX>()[0].faxNumber), u"0301-555");

    EmulatorConfig right;
    right.pabChecksum = device_emulator::ReplyChecksum::Right;
    Start(right);
    EXPECT_EQ(Read(data), 0u);
    EmulatorConfig wrong;
    wrong.pabChecksum = device_emulator::ReplyChecksum::Wrong;
    Start(wrong);
    // A wrong checksum has its own error code, distinct from a refused passcode.
    EXPECT_EQ(Read(data), LSTKERR_PAB_CHECKSUM);
}

// Goes through CertifyPassword() flag by flag: 0x1 asks for certification, 0x2 uses the given
// text, 0x4 opens the dialog and 0x10 allows further attempts.
TEST_P(DeviceTest, CertificationAttemptsAndAlerts) {
    EmulatorConfig config;
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 4321;
    Start(config);
    platform::ui::testing::ScriptedUser user;
    // Returns the string along with the status, because the call may replace its contents with
    // what the user typed. 0x8 is always added, so every attempt is made against the administrator
    // lock.
    auto certify = [](std::uint32_t flags, const char* given) {
        const auto password = cftest::own(CFStringCreateMutable(nullptr, 0));
        CFStringAppendCString(password.get(), given, kCFStringEncodingUTF8);
        const std::uint32_t status =
            LstkDevice_CertificationPassword(nullptr, flags | 0x8 | kNoWindow, password.get());
        return std::make_pair(status, cftest::utf8(password.get()));
    };
    // Prepares the answer to one future dialog; it has to be called once for each attempt, before
    // the certification starts. The fields are found by object name, so renaming them in the
    // dialog breaks this test.
    auto type = [&](const char* digits) {
        user.answerNextModalRun(1, [digits](QWidget& window) {
            QTest::keyClicks(window.findChild<QLineEdit*>("password"), digits);
            window.findChild<QPushButton*>("ok")->click();
        });
    };
    EXPECT_EQ(certify(0x2, "1111").first, 0u) << "nothing to certify without 0x1";
    EXPECT_EQ(certify(0x1, "1111").first, 0u) << "neither the text nor the dialog";
    EXPECT_EQ(certify(0x1 | 0x2, "4321"), std::make_pair(0u, std::string("4321")));
    // Without the dialog there is no second attempt: the refusal is returned at once and no alert
    // appears.
    EXPECT_EQ(certify(0x1 | 0x2, "1111").first, LSTKERR_PAB_AUTH);
    EXPECT_TRUE(user.shownAlerts().empty());

    // Asked three times, warned between the attempts.
    for (int i = 0; i < 3; ++i) {
        type("1111");
        if (i < 2) user.answerNextAlertWithButton(Lstk::LocalizedText("IDOK"));
    }
    // The "9" must not reach the device: without 0x2 the string is emptied before the dialog
    // opens. The last refusal is returned without a warning, so three attempts show two alerts.
    EXPECT_EQ(certify(0x1 | 0x4 | 0x10, "9").first, LSTKERR_PAB_AUTH);
    EXPECT_EQ(user.shownAlerts().size(), 2u);
    // The first two calls sent nothing and the two with a given passcode sent one command each,
    // which makes 2 + 3 = 5.
    EXPECT_EQ(Emulator().commands().size(), 5u);  // two before, three attempts

    // Wrong, then right: the accepted passcode stays in the string.
    type("1111");
    user.answerNextAlertWithButton(Lstk::LocalizedText("IDOK"));
    type("4321");
    EXPECT_EQ(certify(0x1 | 0x4 | 0x10, ""), std::make_pair(0u, std::string("4321")));

    // Dismissing the dialog cancels.
    user.answerNextModalRun(
        0, [](QWidget& window) { window.findChild<QPushButton*>("cancel")->click(); });
    // The dialog comes before the attempt, so dismissing it returns LSTKERR_CANCEL without trying
    // a passcode.
    EXPECT_EQ(certify(0x1 | 0x4, "").first, LSTKERR_CANCEL);
}

// The cancel is given at 13, after the e-mail book information, so no 17 follows.
TEST_P(DeviceTest, CancelAtAReportEndsTheRead) {
    Start();
    progress_.Record().cancelAtPercent = 13;
    LSTKDATA data;
    EXPECT_EQ(Read(data, 0), LSTKERR_CANCEL);
    EXPECT_EQ(progress_.Record().percents, (std::vector<int>{0, 3, 7, 10, 13}));
    // The cancel skips the Close() at the end of the read, yet the window must still be closed,
    // and only once.
    EXPECT_EQ(progress_.Record().closed, 1);
}

// The lambda turns the route into the suffix of the test name, so a failure report says which
// transport it happened on.
INSTANTIATE_TEST_SUITE_P(BothRoutes, DeviceTest, ::testing::Values(Route::Network, Route::Usb),
                         [](const auto& info) {
                             return info.param == Route::Network ? "Network" : "Usb";
                         });

// For tests that choose the target themselves, so they are not run once for each route.
class DeviceTargetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadBundle(); }
};

// The destination is shared by the whole library, so a refused call must leave the earlier one
// working, not only report an error.
TEST_F(DeviceTargetTest, TypeTwoIsRefusedAndKeepsTheTarget) {
    lstktest::EmulatedDevice device;
    ASSERT_EQ(LstkDevice_SetDestinationDevice(nullptr, 1, cftest::str(device.Address()).get()), 0u);
    EXPECT_EQ(LstkDevice_SetDestinationDevice(nullptr, 2, cftest::str("10.0.0.1").get()),
              LSTKERR_OTHER);
    EXPECT_EQ(Lstk::Destination().address, device.Address());
    // Getting a status proves that the kept address is still used for connecting, not merely
    // stored.
    EXPECT_EQ(LstkDevice_GetStatus(nullptr, kNoWindow), LSTKSTATUS_ONLINE);
    // Type 0 keeps the address but opens USB.
    EXPECT_EQ(LstkDevice_SetDestinationDevice(nullptr, 0, cftest::str("127.0.0.1:9").get()), 0u);
    EXPECT_EQ(Lstk::Destination().address, "127.0.0.1:9");
    EXPECT_EQ(Lstk::Destination().connectionType, 0);
}

// The bundle lists the emulated model's ids, which the USB parameter takes.
TEST_F(DeviceTargetTest, BundleListsTheEmulatedModelsUsbIds) {
    // A Get function of Core Foundation: the value belongs to the bundle and must not be released
    // here.
    const CFTypeRef usb = CFBundleGetValueForInfoDictionaryKey(Lstk::LstkBundle(), CFSTR("usb"));
    ASSERT_NE(usb, nullptr);
    // The caller owns the parameter the function creates, hence the unique_ptr.
    const std::unique_ptr<Scanner::USBTransportIDParameter> parameter(
        Scanner::CreateUSBTransportIDParameter(static_cast<CFDictionaryRef>(usb), false));
    ASSERT_NE(parameter, nullptr);
    ASSERT_EQ(parameter->GetIDs().size(), 1u);
    const auto& id = parameter->GetIDs()[0];
    EXPECT_EQ(id.vendorID, device_emulator::emulatedModel().vendorId);
    EXPECT_EQ(id.productID, device_emulator::emulatedModel().productId);
    EXPECT_EQ(id.releaseNumber, 0xFFFF);
    EXPECT_EQ(id.interfaceProtocol, 0xFFFF);
    EXPECT_EQ(parameter->GetKind(), Scanner::TransportParameter::kUSBByDeviceIDs);
    // Capturing starts only here, so the text compared below comes from the null call alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Scanner::CreateUSBTransportIDParameter(nullptr, false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CreateUSBTransportIDParameter: inDeviceInfo == NULL.\n");
}

TEST_F(DeviceTargetTest, UsbStatusOnLineHeldAndOffLine) {
    // The target stays USB for both blocks; what changes is the device found on the bench.
    ASSERT_EQ(LstkDevice_SetDestinationDevice(nullptr, 0, nullptr), 0u);
    {
        // A bench with nothing plugged in. It is gone at the end of the block, so the next one
        // starts fresh.
        lstktest::UsbBench bench;
        EXPECT_EQ(LstkDevice_GetStatus(nullptr, kNoWindow), LSTKERR_OTHER);
    }
    {
        lstktest::UsbBench bench;
        // Declared before the front end, which works on it, and so destroyed after it.
        device_emulator::DeviceEmulator emulator({});
        device_emulator::UsbFrontEnd front(emulator);
        auto plugged = front.attach(bench.Host(), kLocation);
        EXPECT_EQ(LstkDevice_GetStatus(nullptr, kNoWindow), LSTKSTATUS_ONLINE);
        // Makes opening fail as if another program held the device. That must be reported as busy,
        // not as the error for a missing device.
        plugged->openHook = [](bool) { return platform::usb::kIOReturnExclusiveAccess; };
        EXPECT_EQ(LstkDevice_GetStatus(nullptr, kNoWindow), LSTKERR_DEVICE_BUSY);
    }
}

}  // namespace
