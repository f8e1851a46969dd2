/*
 * Checks the byte layouts of the device records against fixture files and hand-set bytes.
 * PackedRecord runs one test body over a table of cases, each of which builds a record, packs it
 * and compares the whole image. The other tests read the fixtures back, damage or shorten them,
 * and probe the limits of groups and small layouts. Mapping functions and image classes are
 * exercised together in the record tests, so a failure there can lie in either.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseContact.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseGroup.h"
#include "FWKCTVCommon/Classes/PABParser/testing/MRVPABFixtures.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

namespace {

using namespace mrv_pab_testing;
using Bytes = std::vector<std::uint8_t>;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

// Copies into an owned vector, so the bytes outlive the temporary image they were packed in.
Bytes bytesOf(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

// The password is stored encrypted because packServer decrypts it on the way out. An empty one is
// not set at all, which gives a server without a password.
std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> serverRecord(
    std::int32_t number, std::int32_t type, const std::string& name, const std::string& address,
    std::int32_t port, const std::string& user, const std::string& password,
    const std::string& path) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    record->setNumber(number);
    record->setServerType(type);
    record->setName(name);
    record->setServer(address);
    record->setServerPort(port);
    record->setUser(user);
    if (!password.empty()) record->setPassword(Utilities::encryptedData(password));
    record->setPath(path);
    return record;
}

// Numbers run from 1 to count while name and fax number are the same throughout, so only the
// number tells the records apart.
std::vector<std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>> faxes(int count) {
    std::vector<std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>> list;
    for (int i = 1; i <= count; ++i) list.push_back(faxRecord(i, "f", "1"));
    return list;
}

// The record is built inside a function, so this happens when the test runs and not when the table
// is set up.
struct PackCase {
    const char* fixture;
    std::function<Bytes()> pack;
};

class PackedRecord : public testing::TestWithParam<PackCase> {};

// Each record kind packs byte for byte as the independent struct writer lays it out.
TEST_P(PackedRecord, MatchesTheFixture) {
    // The fixture name is added to the message because it says more about the failing case than
    // its index in the table.
    EXPECT_EQ(GetParam().pack(), fixture(GetParam().fixture)) << GetParam().fixture;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PackedRecord,
    testing::Values(
        PackCase{"fax_name40.bin",
                 [] {
                     // 40 characters are more than the name field keeps; reading the same fixture
                     // back below gives 32.
                     return bytesOf(
                         mrv_pab::packFax(*faxRecord(1, std::string(40, 'N'), "0123")).bytes());
                 }},
        // 31 ASCII characters and a two-byte character: the cut keeps whole characters.
        PackCase{"fax_name_utf8_cut.bin",
                 [] {
                     // 31 + 2 is 33 bytes, one over the 32 that the field keeps, so the two-byte
                     // character is dropped as a whole and 31 bytes remain.
                     return bytesOf(
                         mrv_pab::packFax(*faxRecord(2, std::string(31, 'a') + "\xC3\xA9", "5"))
                             .bytes());
                 }},
        PackCase{"email_group3.bin",
                 [] {
                     auto group = groupOf<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(
                         7, "Team",
                         std::vector{emailRecord(1, "a", "a@x"), emailRecord(2, "b", "b@x"),
                                     emailRecord(3, "c", "c@x")});
                     // AsSet follows the group's own iteration order, and the fixture holds member
                     // 3 at index 2, so this case pins that order too.
                     return bytesOf(
                         mrv_pab::packEmailGroup(*group, mrv_pab::MemberOrder::AsSet).bytes());
                 }},
        PackCase{"fax_group200.bin",
                 [] {
                     auto group = groupOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(
                         3, "All", faxes(200));
                     // Ascending order puts number 1 at index 0 and 200 at index 199, which the
                     // group test below reads back.
                     return bytesOf(
                         mrv_pab::packFaxGroup(*group, mrv_pab::MemberOrder::Ascending).bytes());
                 }},
        PackCase{"server_login100.bin",
                 [] {
                     // The login is longer than its field: 97 of the 100 characters come back when
                     // this fixture is read below. The empty password also covers a server that
                     // has none.
                     return bytesOf(
                         mrv_pab::packServer(*serverRecord(4, 1, "Share", "host", 445,
                                                           std::string(100, 'L'), "", ""))
                             .bytes());
                 }},
        // The stored password decrypts to "abc" and five U+0000: only the three bytes go out.
        PackCase{"server_password_abc.bin", [] {
                     return bytesOf(mrv_pab::packServer(*serverRecord(5, 0, "Ftp", "ftp.example",
                                                                      21, "u", "abc", "/in"))
                                        .bytes());
                 }}));

// Uses the packing fixtures as input, so the expected texts are the shortened ones and not those
// the records were built with.
TEST(PABRecordRead, TextFieldsReadBackAsStoredAndCutOnWholeCharacters) {
    const auto name40 =
        mrv_pab::unpackFax(comKorvalenNdLoomfieldScannerMRVPABParseFax(fixture("fax_name40.bin")));
    EXPECT_EQ(name40->name(), std::string(32, 'N'));
    EXPECT_EQ(name40->faxNumber(), "0123");

    const auto cut = mrv_pab::unpackFax(
        comKorvalenNdLoomfieldScannerMRVPABParseFax(fixture("fax_name_utf8_cut.bin")));
    EXPECT_EQ(cut->name(), std::string(31, 'a'));

    // A field a foreign writer cut inside a character reads as absent; the name stays empty.
    Bytes broken = fixture("fax_name40.bin");
    // 0xC3 opens a two-byte UTF-8 character. Without a continuation byte after it the field is not
    // valid UTF-8, so the whole name is dropped and not just its last byte.
    broken[33] = 0xC3;
    const auto absent = mrv_pab::unpackFax(comKorvalenNdLoomfieldScannerMRVPABParseFax(broken));
    EXPECT_EQ(absent->name(), std::string());

    const auto login = mrv_pab::unpackServer(
        comKorvalenNdLoomfieldScannerMRVPABParseServer(fixture("server_login100.bin")));
    EXPECT_EQ(login->user(), std::string(97, 'L'));
    EXPECT_EQ(login->port(), 445);
    EXPECT_EQ(login->serverType(), 1);
    // Accepts both an absent and an empty password, since either means that none is stored.
    EXPECT_FALSE(login->password().has_value() && !login->password()->empty());

    const auto ftp = mrv_pab::unpackServer(
        comKorvalenNdLoomfieldScannerMRVPABParseServer(fixture("server_password_abc.bin")));
    // The record holds the encrypted form, so it has to be decrypted and trimmed before it can be
    // compared.
    EXPECT_EQ(mrv_pab::plainServerPassword(ftp->password()), "abc");
    EXPECT_EQ(ftp->path(), "/in");
}

TEST(PABRecordRead, ShortDataLeavesTheRestZeroAndFlagsReadAsBooleans) {
    Bytes record = fixture("fax_name40.bin");
    // Any nonzero byte counts as set. The reserve flag is checked as well, to show that it does
    // not pick up this byte.
    record[88] = 0x05;
    comKorvalenNdLoomfieldScannerMRVPABParseFax full(record);
    EXPECT_TRUE(full.getFlag());
    EXPECT_FALSE(full.getReserve());
    // 36 bytes hold the full name but stop short of the fax number and the flag, which must then
    // read as empty and false.
    comKorvalenNdLoomfieldScannerMRVPABParseFax head(
        std::span<const std::uint8_t>(record).first(36));
    EXPECT_EQ(head.getName(), std::string(32, 'N'));
    EXPECT_EQ(head.getFax(), std::string());
    EXPECT_FALSE(head.getFlag());
}

TEST(PABGroupRecord, MembersStayWithinTheCountAndTheCapacity) {
    comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup group;
    group.setMemId_withIndex(9, 0);  // before the count: nothing
    group.setGroupEntry(2);
    EXPECT_EQ(group.getMemId(0), 0);
    group.setMemId_withIndex(9, 0);
    group.setMemId_withIndex(8, 2);  // at the count: nothing
    EXPECT_EQ(group.getMemId(0), 9);
    EXPECT_EQ(group.getMemId(2), 0);
    // Each member takes two bytes after a fixed 38: 38 + 2 x 2 = 42. The ten slots give the
    // largest length, 38 + 10 x 2 = 58.
    EXPECT_EQ(group.getDataLength(), 42);

    // A device announcing more members than the layout holds: nothing past the image.
    Bytes announced = fixture("email_group3.bin");
    // Bytes 2 and 3 hold the count, so this announces 65535 members.
    announced[2] = 0xFF;
    announced[3] = 0xFF;
    comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup big(announced);
    EXPECT_FALSE(big.hasValidGroupEntry());
    EXPECT_EQ(big.getDataLength(), 58);
    // Index 10 is below the announced count but past the last slot, so it reads as 0, while index
    // 2 still gives its real member.
    EXPECT_EQ(big.getMemId(10), 0);
    EXPECT_EQ(big.getMemId(2), 3);
    // The copy is the point here: it reads as many bytes as the length claims, so a length beyond
    // the image would make it read out of bounds.
    EXPECT_EQ(Bytes(big.data(), big.data() + big.getDataLength()).size(), 58u);

    comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup fax(fixture("fax_group200.bin"));
    EXPECT_EQ(fax.getGroupEntry(), 200);
    EXPECT_EQ(fax.getMemId(199), 200);
    EXPECT_EQ(fax.getMemId(200), 0);
}

TEST(PABSmallLayouts, DeleteListLockAndSettings) {
    comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID list(3);
    for (std::size_t i = 0; i < 3; ++i) list.setIDByIndex_forIndex(std::array{5, 7, 12}[i], i);
    list.setIDByIndex_forIndex(99, 3);  // past the size it was made for
    EXPECT_EQ(bytesOf(list.bytes()), fixture("delete_list.bin"));

    // The lock values come back as numbers and not as booleans: 2 must stay distinct from 1.
    const comKorvalenNdLoomfieldScannerMRVPABParsePasswLock lock(fixture("lock.bin"));
    EXPECT_EQ(lock.isAdminLock(), 1);
    EXPECT_EQ(lock.isFaxLock(), 0);
    EXPECT_EQ(lock.isScanLock(), 2);

    using Settings = comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings;
    EXPECT_EQ(Settings::initWithDataSubject(fixture("subject_zero_first.bin")).getEmailSubject(),
              std::string());
    Settings settings;
    settings.setEmailSubject(std::string(60, 's'));
    // The field keeps 50 of the 60 characters, indexes 0 to 49, and byte 50 remains zero to end
    // the text.
    EXPECT_EQ(settings.getEmailSubject(), std::string(50, 's'));
    EXPECT_EQ(settings.subjectBytes()[50], 0);
    settings.setEmailBody(std::string("body"));
    EXPECT_EQ(settings.getEmailBody(), "body");
    // The length is that of the whole layout and does not depend on the four characters stored.
    EXPECT_EQ(settings.bodyLength(), 202);
}

TEST(PABUnusedLayouts, ContactAndGenericGroupKeepTheirOffsets) {
    auto contact = comKorvalenNdLoomfieldScannerMRVPABParseContact::initWithGroupFlag(3);
    contact.setId(0x0102);
    contact.setFax(std::string("99"));
    EXPECT_EQ(contact.bytes()[1], 3);
    EXPECT_EQ(contact.bytes()[2], 1);
    // The id is stored high byte first: 0x0102 puts 1 at offset 2.
    EXPECT_EQ(contact.bytes()[159], '9');
    EXPECT_EQ(contact.getDataLength(), 212);

    auto group = comKorvalenNdLoomfieldScannerMRVPABParseGroup::initWithGroupFlag(3);
    group.setFavourite(1);
    // One more than the 120 slots, so that slots and length can be checked against a count that is
    // too high.
    group.setGroupEntry(121);
    group.setMemId_withIndex(5, 119);
    EXPECT_EQ(group.bytes()[0], 0);
    EXPECT_TRUE(group.getFavourite());
    EXPECT_EQ(group.getMemId(119), 5);
    EXPECT_EQ(group.getMemId(120), 0);
    // The length stops at the slots: 120 x 2 = 240 bytes after the fixed 96, although the count
    // asked for 121.
    EXPECT_EQ(group.getDataLength(), 96 + 240);
}

}  // namespace
