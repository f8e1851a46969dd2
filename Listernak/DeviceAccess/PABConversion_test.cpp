// Record conversion, the per-kind operations and the backup block writers, and the idle
// procedure's emergency exit.
#include "Listernak/DeviceAccess/PABConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Listernak/DeviceAccess/LstkDevice.h"
#include "Listernak/DeviceAccess/PABRecords.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "Listernak/DeviceAccess/testing/RecordingProgress.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"
#include "platform/clock/Clock.h"

namespace {

using lstktest::SetText;

// Stops at the first 0 or at the array's end, so a completely filled field can be compared too.
template <std::size_t N>
std::u16string Text(const UniChar (&units)[N]) {
    std::u16string text;
    for (std::size_t i = 0; i < N && units[i] != 0; ++i) text += static_cast<char16_t>(units[i]);
    return text;
}

TEST(PABConversionTest, ByteTextKeepsTheLowByteAndTheFieldWidth) {
    tag_LSTK_EMAIL email{};
    email.id = 5;
    // U+0141 has the low byte 0x41, the code of A, so the name reaches the device as Aodz; the
    // high byte is dropped without an error.
    SetText(email.name, u"\u0141odz");
    std::u16string full(33, u'n');  // no terminator in the array
    std::copy(full.begin(), full.end(), email.address);
    const std::unique_ptr<PAB::EMailInfo> info(PAB::NewPAB(email));
    EXPECT_EQ(info->Name.Text(), "\x41odz");
    EXPECT_EQ(info->ID, 5);
    tag_LSTK_FAX fax{};
    // All 33 units are set and 32 characters are expected in the info: the device name holds one
    // character less than the units filled here.
    std::u16string name(33, u'x');
    std::copy(name.begin(), name.end(), fax.name);
    EXPECT_EQ(std::unique_ptr<PAB::FaxNumberInfo>(PAB::NewPAB(fax))->Name.Text(),
              std::string(32, 'x'));

    // Here the bytes are widened one to one: 0xE9 becomes U+00E9. Read as UTF-8, this lone byte
    // would not be a valid character.
    const tag_LSTK_EMAIL back = PAB::FromPAB(PAB::EMailInfo(9, "\xe9t\xe9", "a@b"));
    EXPECT_EQ(Text(back.name), u"\u00e9t\u00e9");
    EXPECT_EQ(back.address[3], 0);
}

TEST(PABConversionTest, SubjectAndBodyAreUTF8CutOnCharacterBoundaries) {
    // 49 ASCII bytes and one two-byte character: 51 bytes, so the character goes whole.
    tag_LSTK_EMAIL_SUBJECT subject{};
    SetText(subject.subject, std::u16string(49, u'a') + u"\u00e9");
    EXPECT_EQ(std::unique_ptr<PAB::EMailSubjectInfo>(PAB::NewPAB(subject))->Subject.Text(),
              std::string(49, 'a'));
    // One letter fewer than above: 48 + 2 = 50 bytes, exactly the limit, so the two-byte character
    // is kept.
    SetText(subject.subject, std::u16string(48, u'a') + u"\u00e9");
    EXPECT_EQ(std::unique_ptr<PAB::EMailSubjectInfo>(PAB::NewPAB(subject))->Subject.Text(),
              std::string(48, 'a') + "\xc3\xa9");

    // A device field whose 50 bytes end with the first byte of a two-byte character.
    std::uint8_t wire[52] = {};
    std::fill(wire, wire + 49, 'b');
    // 0xC3 announces a second byte, but a 0 follows it. The expected text has neither a broken
    // character nor a substitute for it, just the 49 letters.
    wire[49] = 0xC3;
    const tag_LSTK_EMAIL_SUBJECT read = PAB::FromPAB(PAB::EMailSubjectInfo(wire));
    EXPECT_EQ(Text(read.subject), std::u16string(49, u'b'));

    tag_LSTK_EMAIL_BODY body{};
    SetText(body.body, u"Gr\u00fc\u00dfe\nfrom the device");
    const std::unique_ptr<PAB::EMailBodyInfo> info(PAB::NewPAB(body));
    // The literal is split after \x9f because a hex escape takes in as many hex digits as follow,
    // and the next letter, e, is one of them.
    EXPECT_EQ(info->Body.Text(),
              "Gr\xc3\xbc\xc3\x9f"
              "e\nfrom the device");
    EXPECT_EQ(Text(PAB::FromPAB(*info).body), u"Gr\u00fc\u00dfe\nfrom the device");
}

TEST(PABConversionTest, GroupMembersAreBoundByTheRecordsCapacity) {
    PAB::IDList many;
    // The id at index i is i + 1, so memberIds[199] being 200 shows that the first 200 ids were
    // kept, in their order.
    for (std::uint16_t i = 1; i <= 250; ++i) many.push_back(i);
    const tag_LSTK_FAX_GROUP fax = PAB::FromPAB(PAB::FaxGroupInfo(2, "All", many));
    EXPECT_EQ(fax.memberCount, 200);
    EXPECT_EQ(fax.memberIds[199], 200);
    PAB::IDList twelve;
    twelve.assign(many.begin(), many.begin() + 12);
    // Twelve members meet the e-mail group's smaller array: the capacity is taken from the record
    // type and is not one number for both group kinds.
    const tag_LSTK_EMAIL_GROUP email = PAB::FromPAB(PAB::EMailGroupInfo(1, "Team", twelve));
    EXPECT_EQ(email.memberCount, 10);

    // A count beyond the array sends only what the array holds.
    tag_LSTK_FAX_GROUP wide = fax;
    wide.memberCount = 250;
    EXPECT_EQ(std::unique_ptr<PAB::FaxGroupInfo>(PAB::NewPAB(wide))->IDs.size(), 200u);
    tag_LSTK_EMAIL_GROUP team = email;
    // The opposite case: ten ids are stored but the count says 3. The count decides, and
    // GroupEntry follows the ids taken.
    team.memberCount = 3;
    const std::unique_ptr<PAB::EMailGroupInfo> sent(PAB::NewPAB(team));
    EXPECT_EQ(sent->IDs, (PAB::IDList{1, 2, 3}));
    EXPECT_EQ(sent->GroupEntry, 3);
}

TEST(PABConversionTest, FaxFlagAndServerFieldsRoundTrip) {
    tag_LSTK_FAX fax = lstktest::FaxRecord(7, u"Home", u"0301-777");
    fax.flag = 0x5A;
    const std::unique_ptr<PAB::FaxNumberInfo> info(PAB::NewPAB(fax));
    EXPECT_EQ(info->Flag, 0x5A);
    EXPECT_EQ(info->Reserve, 0);
    // 90 bytes is the size with a version flag other than 0, where the flag sits at offset 88 and
    // the reserve byte at 89.
    std::uint8_t wire[90];
    info->Pack(wire);
    const tag_LSTK_FAX back = PAB::FromPAB(PAB::FaxNumberInfo(wire, 1));
    // Compares whole records, so the units after each text's end must match as well; this holds
    // because both records start zeroed.
    EXPECT_EQ(std::memcmp(&back, &fax, sizeof fax), 0);
    // The same bytes read as version 0: offset 88 still holds 0x5A, but it is not looked at.
    EXPECT_EQ(PAB::FromPAB(PAB::FaxNumberInfo(wire, 0)).flag, 0);

    tag_LSTK_SERVERADDRESS server{};
    server.id = 4;
    server.type = 1;
    server.port = 445;
    SetText(server.name, u"Scans");
    SetText(server.address, u"files.example.com");
    SetText(server.loginName, std::u16string(97, u'l'));
    SetText(server.password, u"secret");
    SetText(server.pathName, u"in");
    SetText(server.shareName, u"docs");
    // This round trip skips Pack, so it checks the two converters against each other and says
    // nothing about the server entry's byte offsets.
    const std::unique_ptr<PAB::ServerAddressInfo> packed(PAB::NewPAB(server));
    const tag_LSTK_SERVERADDRESS again = PAB::FromPAB(*packed);
    EXPECT_EQ(std::memcmp(&again, &server, sizeof server), 0);
}

TEST(PABConversionTest, BackupBlocksDeleteEveryFreeNumber) {
    PAB::Request deletion(PAB::kSecurityNone, 0);
    PAB::Request entries(PAB::kSecurityNone, 0);
    PAB::Info::list keep;
    const std::vector<tag_LSTK_FAX> fax = {lstktest::FaxRecord(1, u"One", u"1"),
                                           lstktest::FaxRecord(3, u"Three", u"3"),
                                           lstktest::FaxRecord(0, u"Unnumbered", u"0")};
    // With a limit of 200 and the numbers 1 and 3 in use, 2 and 4 to 200 are free: 1 + 197 = 198
    // deletions. The record numbered 0 takes no number out of that range but is still written as
    // the third entry.
    PAB::PABWriteRecords(deletion, entries, keep, 200, fax);
    ASSERT_EQ(deletion.size(), 1u);
    const auto& deleted = deletion[0];
    EXPECT_EQ(deleted.GetHeader().InfoType, PAB::kInfoDelete);
    EXPECT_EQ(deleted.GetHeader().InfoID, PAB::kFaxNumber);
    ASSERT_EQ(deleted.size(), 198u);
    EXPECT_EQ(static_cast<const PAB::DeleteInfo&>(deleted[0]).ID, 2);
    EXPECT_EQ(static_cast<const PAB::DeleteInfo&>(deleted[1]).ID, 4);
    // From index 1 on, the number is the index plus 3, so the last index, 197, stands for the
    // limit itself, 200.
    EXPECT_EQ(static_cast<const PAB::DeleteInfo&>(deleted[197]).ID, 200);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size(), 3u);

    // Both blocks exist for an empty array; a limit of 0 deletes nothing.
    PAB::Request noDeletion(PAB::kSecurityNone, 0), noEntries(PAB::kSecurityNone, 0);
    PAB::PABWriteRecords(noDeletion, noEntries, keep, 0, std::vector<tag_LSTK_EMAIL>{});
    ASSERT_EQ(noDeletion.size(), 1u);
    EXPECT_EQ(noDeletion[0].size(), 0u);
    ASSERT_EQ(noEntries.size(), 1u);
    EXPECT_EQ(noEntries[0].GetHeader().InfoID, PAB::kEMail);
}

// The per-kind operations over a scripted device.
struct Device {
    Device() {
        auto transport = std::make_unique<lstktest::ScriptedTransport>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty.
        scripted = transport.get();
        accessor = std::make_unique<PAB::Accessor>(
            std::make_unique<Scanner::Accessor>(std::move(transport)));
    }
    // Borrowed: the transport was handed over to the accessor, so this pointer must not be used
    // once the accessor is gone.
    lstktest::ScriptedTransport* scripted;
    std::unique_ptr<PAB::Accessor> accessor;
};

// A reply with its defaults left alone, which the operation below accepts as success.
lstktest::ScriptedReply Good() {
    lstktest::ScriptedReply reply;
    return reply;
}

TEST(PABConversionTest, EmptyArraysSendNothing) {
    Device device;
    // No reply is queued for these calls. Setting and deleting nothing gives 0, while
    // GetPABSpecInfo gives 1 for an empty array; the check on Sent covers the four calls together.
    const std::vector<tag_LSTK_SERVERADDRESS> none;
    EXPECT_EQ(PAB::SetPABDataEntry(*device.accessor, PAB::kSecurityNone, 0, none, nullptr, nullptr),
              0);
    EXPECT_EQ(
        PAB::DeletePABDataEntry(*device.accessor, PAB::kSecurityNone, 0, none, nullptr, nullptr),
        0);
    EXPECT_EQ(PAB::DeleteAndSetPABDataEntry(*device.accessor, PAB::kSecurityNone, 0, {}, {},
                                            nullptr, nullptr),
              0);
    EXPECT_EQ(PAB::GetPABSpecInfo(*device.accessor, PAB::kSecurityNone, 0,
                                  std::vector<tag_LSTK_EMAIL_BODY>{}, nullptr, nullptr),
              1);
    EXPECT_TRUE(device.scripted->Sent().empty());

    // The reply must be queued before the call that consumes it. One record in one of the two
    // arrays is enough for a single send and a result of 1.
    device.scripted->Queue(Good());
    EXPECT_EQ(
        PAB::DeleteAndSetPABDataEntry(*device.accessor, PAB::kSecurityNone, 0,
                                      {lstktest::FaxRecord(2, u"a", u"1")}, {}, nullptr, nullptr),
        1);
    EXPECT_EQ(device.scripted->Sent().size(), 1u);
}

// A cancel that the command's wait sees counts only once it is 10 seconds old; then the wait
// is aborted.
TEST(PABConversionTest, IdleProcedureTakesTheEmergencyExitOnceACancelIsTenSecondsOld) {
    lstktest::RecordingProgress recording;
    recording.Record().cancelOnFirstPoll = true;
    platform::FixedClock clock({5000, 0});
    // Replaces the clock for the whole process with a local object, so it has to be taken back
    // before this test returns.
    platform::setClockForTesting(&clock);
    const std::unique_ptr<Lstk::ProgressDialog> dialog(Lstk::ProgressDialog::Create("Reading"));
    dialog->BeginModal(true);
    LogUtils::InitInfrastructure();
    lstktest::RecordingLogger logger;

    EXPECT_FALSE(Lstk::PABIdleProc(dialog.get()));  // Cancel pressed now
    // 9.9 seconds after the cancel at 5000: still too early, and nothing is logged.
    clock.set({5009, 900});
    EXPECT_FALSE(Lstk::PABIdleProc(dialog.get()));
    EXPECT_TRUE(logger.Messages().empty());
    // Exactly 10 seconds after the cancel, which already counts, so the limit is inclusive.
    clock.set({5010, 0});
    EXPECT_TRUE(Lstk::PABIdleProc(dialog.get()));
    ASSERT_EQ(logger.Messages().size(), 1u);
    EXPECT_EQ(logger.Messages()[0].text, "PABIdleProc: emergency exit\n");

    // The waiting command is aborted by it.
    Device device;
    lstktest::ScriptedReply waiting;
    // The reply stays pending until the wait is aborted, so the call below can end through the
    // idle procedure. The clock still stands at 5010, which keeps the cancel old enough.
    waiting.pendingUntilAborted = true;
    device.scripted->Queue(waiting);
    lstktest::SteppingClock ticks;
    device.accessor->GetScannerAccessor().SetWaitClock(&ticks);
    // Filled beforehand so that the check after the exception shows the array is emptied even when
    // the read fails.
    std::vector<tag_LSTK_FAX> fax = {lstktest::FaxRecord(1, u"a", u"1")};
    EXPECT_THROW(PAB::GetPABDataEntry(*device.accessor, PAB::kSecurityNone, 0, fax, 200,
                                      Lstk::PABIdleProc, dialog.get()),
                 MacUtilities::ErrorCodeException);
    EXPECT_EQ(device.scripted->Aborts(), 1);
    EXPECT_TRUE(fax.empty());
    dialog->EndModal();
    // The fixed clock is a local object and is about to go, so the global pointer to it is reset.
    platform::setClockForTesting(nullptr);
}

}  // namespace
