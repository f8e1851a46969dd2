/*
 * Exercises the writing and reading of backup bodies from both ends. Generated bodies are compared
 * with a stored fixture and read back field by field, while hand-built bodies drive the reader
 * through its failure statuses. The small header builders lay out the bytes themselves instead of
 * calling the production packers, so a layout mistake there cannot cancel itself out. Upload data,
 * which shares the section format, is checked at the end.
 */
#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/PABParser/MRVPABBackupBlock.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/PABParser/testing/MRVPABFixtures.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

namespace {

using namespace mrv_pab_testing;
using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = std::vector<std::uint8_t>;

// The first byte is widened before its shift because a promoted int could overflow at 24 bits; the
// others fit. Bytes 0, 0, 0, 246 give 246.
std::uint32_t big32(const Bytes& bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (bytes[offset + 1] << 16) |
           (bytes[offset + 2] << 8) | bytes[offset + 3];
}

// The index takes 48 bytes: 16 bytes, then eight 4-byte block lengths (16 + 4 * 8). The reader is
// given what follows it. The span only views the body, so the body must outlive it and hold at
// least 48 bytes.
std::optional<std::span<const std::uint8_t>> afterIndex(const Bytes& body) {
    return std::span<const std::uint8_t>(body).subspan(48);
}

// The struct script lays the empty body out and sums each block itself.
TEST(BackupBody, EmptyDataSetMatchesTheIndependentWriter) {
    PAB client;
    PAB::Datas datas;
    const auto body = client.pab_Gen_BackUpdata_WithPABCommandFormat(&datas);
    ASSERT_TRUE(body.has_value());
    const std::uint32_t lengths[] = {246, 26, 438, 26, 84, 20, 72, 222};
    // The lengths add up to 1134; with the 48 index bytes that makes 1182, and the expected 1184
    // is the next multiple of 8.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(big32(*body, 16 + 4 * i), lengths[i]) << i;
    EXPECT_EQ(body->size(), 1184u);
    EXPECT_EQ(*body, fixture("backup_empty.bin"));

    PAB::Datas read;
    EXPECT_EQ(
        client.pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(afterIndex(*body), &read),
        0u);
    EXPECT_TRUE(read.deviceFaxAddrs().empty());
    EXPECT_TRUE(read.deviceEmailGroups().empty());
    EXPECT_EQ(read.emailSubject(), "");
    EXPECT_EQ(client.pab_Gen_BackUpdata_WithPABCommandFormat(nullptr), std::nullopt);
}

// Every list with two records puts the higher number first (9 before 2, 7 before 1), so ascending
// order in the output can only come from the writer. The groups hold the same record objects as
// the address lists, which ties their member numbers to those records.
PAB::Datas sampleBook() {
    PAB::Datas datas;
    auto e9 = emailRecord(9, "nine", "n@x");
    auto e2 = emailRecord(2, "two", "t@x");
    datas.setDeviceEmailAddrs({e9, e2});
    datas.setDeviceEmailGroups(
        {groupOf<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(3, "g", std::vector{e9, e2})});
    auto f7 = faxRecord(7, "seven", "777");
    // Only fax 7 gets its flag set here. It is the first record going in and the second coming
    // out, so finding the flag at index 1 shows that it moved with its record.
    f7->setFlag(1);
    auto f1 = faxRecord(1, "one", "111");
    datas.setDeviceFaxAddrs({f7, f1});
    datas.setDeviceFaxGroups(
        {groupOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(2, "fg", std::vector{f7, f1})});
    auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    server->setNumber(4);
    server->setServerType(1);
    server->setName("srv");
    server->setServer("host");
    server->setServerPort(139);
    server->setUser("user");
    // The record holds the password in encrypted form, so the round trip has to go through
    // plainServerPassword before it can compare with the plain text.
    server->setPassword(
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData(std::string("pw")));
    server->setShare("share");
    datas.setDeviceServerAddrs({server});
    datas.setEmailSubject("subject");
    datas.setEmailBody("body");
    return datas;
}

// Records out of order come out ascending, with ascending member numbers, and read back
// field by field.
TEST(BackupBody, RecordsRoundTripInAscendingOrder) {
    PAB client;
    const PAB::Datas datas = sampleBook();
    const auto body = client.pab_Gen_BackUpdata_WithPABCommandFormat(&datas);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->size() % 8, 0u);
    PAB::Datas read;
    ASSERT_EQ(
        client.pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(afterIndex(*body), &read),
        0u);
    // The size checks are assertions because the lines after them index into the lists; a short
    // list must stop the test instead of reading out of range.
    ASSERT_EQ(read.deviceEmailAddrs().size(), 2u);
    EXPECT_EQ(read.deviceEmailAddrs()[0]->number(), 2);
    EXPECT_EQ(read.deviceEmailAddrs()[1]->mailAddress(), "n@x");
    ASSERT_EQ(read.deviceFaxAddrs().size(), 2u);
    EXPECT_EQ(read.deviceFaxAddrs()[0]->number(), 1);
    EXPECT_EQ(read.deviceFaxAddrs()[1]->getFlag(), 1);
    // The group was built from faxes 7 and 1, so 1, 7 shows that member numbers are sorted
    // separately from the records.
    EXPECT_EQ(read.deviceFaxGroups()[0]->memIDList(), (std::vector<std::int32_t>{1, 7}));
    EXPECT_EQ(read.deviceFaxGroups()[0]->members().size(), 2u);
    EXPECT_EQ(read.deviceEmailGroups()[0]->memIDList(), (std::vector<std::int32_t>{2, 9}));
    const auto& server = read.deviceServerAddrs().at(0);
    EXPECT_TRUE(server->isEqualToRecord(datas.deviceServerAddrs()[0].get()));
    EXPECT_EQ(server->share(), "share");
    EXPECT_EQ(mrv_pab::plainServerPassword(server->password()), "pw");
    EXPECT_EQ(read.emailSubject(), "subject");
    EXPECT_EQ(read.emailBody(), "body");
}

TEST(BackupBlock, SectionsOf64KiBAreRefused) {
    Bytes block;
    EXPECT_EQ(mrv_pab::makeBackupBlock(1, Bytes(65535, 1), false, block), 0u);
    // Header 1 accounts for the 14 bytes in front of the sections.
    EXPECT_EQ(block.size(), 14u + 65535u);
    EXPECT_EQ(mrv_pab::makeBackupBlock(1, Bytes(65536, 1), false, block), 0x20000006u);

    // Raised limits: the fax delete list of 40000 numbers alone passes 64 KiB.
    PAB client;
    PAB::Datas datas;
    // A delete list takes 2 bytes per number, so 40000 numbers need 80000 bytes against the limit
    // of 65535. The refusal of one block makes the whole body come back empty-handed, for the fax
    // delete as well as for the full backup.
    datas.setFaxLimit(40000);
    EXPECT_EQ(client.pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Delete(datas), std::nullopt);
    EXPECT_EQ(client.pab_Gen_BackUpdata_WithPABCommandFormat(&datas), std::nullopt);
}

// Fourteen bytes with the section count in the second one. The high count byte is fixed at zero,
// so this helper can announce at most 255 sections.
Bytes header1(std::uint16_t sections) {
    return {0, static_cast<std::uint8_t>(sections), 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
// Six bytes, the count big-endian in the last two: header2(2, 3, 5) gives 2, 3, 0, 0, 0, 5. In the
// cases below, type 1 is followed by records and type 2 by a list of numbers to delete.
Bytes header2(std::uint8_t type, std::uint8_t infoID, std::uint16_t count) {
    return {type,
            infoID,
            0,
            0,
            static_cast<std::uint8_t>(count >> 8),
            static_cast<std::uint8_t>(count)};
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The fax count is checked on failures too, because records read before the fault stay in the data
// set.
struct BodyCase {
    const char* what;
    Bytes body;
    std::uint32_t status;
    std::size_t faxes;
};

class BackupRead : public testing::TestWithParam<BodyCase> {};

TEST_P(BackupRead, GivesItsStatus) {
    PAB client;
    PAB::Datas datas;
    // These bodies start directly at header 1, without the 48-byte index that generated bodies
    // carry.
    EXPECT_EQ(client.pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(
                  std::span<const std::uint8_t>(GetParam().body), &datas),
              GetParam().status)
        << GetParam().what;
    EXPECT_EQ(datas.deviceFaxAddrs().size(), GetParam().faxes) << GetParam().what;
}

// Thirteen bytes are one short of header 1 and count as a bad argument, while faults behind a
// complete header give the general error. Five deleted numbers occupy 10 bytes, so the fax after
// them is found only if exactly those are skipped; with 9 bytes the list is cut. The cut set
// section announces two faxes of 90 bytes but has 89 for the second, so one remains.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BackupRead,
    testing::Values(
        BodyCase{"no sections", header1(0), 0, 0}, BodyCase{"short", Bytes(13, 0), 0x20000006, 0},
        BodyCase{"delete of 5 skips 10 bytes",
                 join({header1(2), header2(2, 3, 5), Bytes(10, 0), header2(1, 3, 1),
                       fixture("fax_name40.bin")}),
                 0, 1},
        BodyCase{"delete list past the end", join({header1(1), header2(2, 3, 5), Bytes(9, 0)}),
                 0x20000001, 0},
        BodyCase{"set section cut",
                 join({header1(1), header2(1, 3, 2), fixture("fax_name40.bin"), Bytes(89, 0)}),
                 0x20000001, 1},
        BodyCase{"header 2 cut", join({header1(1), Bytes(5, 0)}), 0x20000001, 0},
        BodyCase{"unknown info type", join({header1(1), header2(3, 3, 0)}), 0x20000001, 0},
        BodyCase{"unknown info id", join({header1(1), header2(1, 8, 1), Bytes(90, 0)}), 0x20000001,
                 0},
        BodyCase{"group above capacity",
                 join({header1(1), header2(1, 1, 1),
                       [] {
                           Bytes g = fixture("email_group3.bin");
                           // Byte 3 is the low byte of the member count, and the layout holds 10.
                           // The 60 bytes are just what 11 members need (38 + 2 * 11), so only the
                           // capacity check can reject this group.
                           g[3] = 11;
                           g.resize(60, 0);
                           return g;
                       }()}),
                 0x20000001, 0}));

TEST(UploadData, KindsCarryTheirHeaderAndRecordsInArrayOrder) {
    PAB client;
    const PAB::Datas datas = sampleBook();
    Bytes out;
    // The same buffer serves all calls and is appended to, which is why the expected sizes grow:
    // 6, then 192, then 250.
    const PAB::Entries none;
    ASSERT_EQ(client.pab_Create_PabUploadDataWith_inRecords_outPabData(3, &none, &out), 0u);
    EXPECT_EQ(out, header2(1, 3, 0));
    const PAB::Entries faxes = mrv_pab::entriesOf(datas.deviceFaxAddrs());
    ASSERT_EQ(client.pab_Create_PabUploadDataWith_inRecords_outPabData(3, &faxes, &out), 0u);
    ASSERT_EQ(out.size(), 6u + 6u + 180u);
    // Two 6-byte headers precede the first fax, and its number is big-endian, so the low byte sits
    // at 12 + 1.
    EXPECT_EQ(out[12 + 1], 7);  // array order: 7 before 1
    const PAB::Entries subject = mrv_pab::textEntry("");
    ASSERT_EQ(client.pab_Create_PabUploadDataWith_inRecords_outPabData(5, &subject, &out), 0u);
    EXPECT_EQ(out.size(), 192u + 6u + 52u);
    EXPECT_EQ(client.pab_Create_PabUploadDataWith_inRecords_outPabData(7, &subject, &out),
              0x20000006u);
    // A refused call must leave the bytes gathered so far alone.
    EXPECT_EQ(out.size(), 250u);
    EXPECT_EQ(client.pab_Create_PabUploadDataWith_inRecords_outPabData(0, nullptr, &out),
              0x20000006u);
}

}  // namespace
