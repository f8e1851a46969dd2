/*
 * Checks the parser for downloaded address book images, the linking of groups to their members,
 * and the argument checks of the single-kind unpackers. Stored images cover the malformed cases,
 * and images assembled here from headers and records cover block order and record lengths. Two
 * rules recur: a fault keeps what was parsed before it, and a group keeps its member numbers even
 * where no matching record exists.
 */
#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/PABParser/testing/MRVPABFixtures.h"

namespace {

using namespace mrv_pab_testing;
using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = std::vector<std::uint8_t>;

struct MalformedImage {
    const char* fixture;
    std::uint32_t status;
    std::size_t faxes;  // what stays in the data set
    std::size_t emailGroups;
};

class BulkImage : public testing::TestWithParam<MalformedImage> {};

// Each image gives its status and leaves exactly the records parsed before the fault.
TEST_P(BulkImage, GivesItsStatusAndKeepsEarlierRecords) {
    const Bytes image = fixture(GetParam().fixture);
    // Guards against a fixture that did not load, since an empty image would fail for a different
    // reason than the one under test.
    ASSERT_FALSE(image.empty());
    PAB client;
    PAB::Datas datas;
    EXPECT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image), &datas),
              GetParam().status);
    EXPECT_EQ(datas.deviceFaxAddrs().size(), GetParam().faxes);
    EXPECT_EQ(datas.deviceEmailGroups().size(), GetParam().emailGroups);
    EXPECT_TRUE(datas.deviceFaxGroups().empty());
}

// The case with two faxes left beside a failure status shows that a caller cannot take a failed
// parse to mean an unchanged data set.
INSTANTIATE_TEST_SUITE_P(
    Images, BulkImage,
    testing::Values(MalformedImage{"image_version2.bin", 0x20000001, 0, 0},
                    MalformedImage{"image_version255.bin", 0, 1, 0},
                    MalformedImage{"image_header2_cut.bin", 0x20000001, 0, 0},
                    MalformedImage{"image_zero_id9.bin", 0, 0, 0},
                    MalformedImage{"image_records_id9.bin", 0x20000001, 0, 0},
                    MalformedImage{"image_fax3_short.bin", 0x20000001, 2, 0},
                    MalformedImage{"image_body_short.bin", 0x20000001, 0, 0},
                    MalformedImage{"image_group_over_capacity.bin", 0x20000001, 0, 0},
                    MalformedImage{"image_group_past_end.bin", 0x20000001, 0, 0}));

// The section count sits in the second byte with the high byte fixed at zero, so it must stay
// below 256. It has to match the number of blocks appended afterwards.
Bytes header1(std::uint16_t sections) {
    return {0, static_cast<std::uint8_t>(sections), 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
// The type byte is fixed at 1 and the count is big-endian in the last two bytes, so header2(0, 2)
// ends in 0, 2.
Bytes header2(std::uint8_t infoID, std::uint16_t count) {
    return {
        1, infoID, 0, 0, static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
}
void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TEST(BulkImageParse, ArgumentsAndShortHeader) {
    PAB client;
    PAB::Datas datas;
    const Bytes image = header1(0);
    EXPECT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image), nullptr),
              0x20000006u);
    EXPECT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(std::nullopt, &datas),
              0x20000006u);
    // A header of 14 bytes with no sections is a valid image, as the last check shows; one byte
    // less is refused as a bad argument.
    EXPECT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image).first(13), &datas),
              0x20000006u);
    EXPECT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image), &datas),
              0u);
}

// Blocks in any order, a kind twice, groups linked to the members that exist, the next header
// read right after a group's last member number, an invalid subject read as empty.
TEST(BulkImageParse, WholeImageLinksGroupsAndFollowsRecordLengths) {
    // Six blocks follow: e-mail groups, e-mails, two of faxes, the subject and fax groups.
    Bytes image = header1(6);
    Bytes group = fixture("email_group3.bin");  // members 1, 2, 3
    group[3] = 2;                               // now two members: 42 bytes
    // Two members end the record at 38 + 2 * 2 = 42 bytes, and the next header follows at once. A
    // parser that stepped by the largest group size would miss it.
    group.resize(42);
    append(image, header2(1, 1));
    append(image, group);
    append(image, header2(0, 2));
    // Each e-mail record is 102 bytes. Byte 1 is the low byte of its number and byte 2 the start
    // of its name.
    Bytes email1(102, 0), email2(102, 0);
    email1[1] = 1;
    email2[1] = 2;
    email1[2] = 'A';
    append(image, email1);
    append(image, email2);
    append(image, header2(3, 1));
    append(image, fixture("fax_name40.bin"));
    append(image, header2(3, 1));
    append(image, fixture("fax_name_utf8_cut.bin"));
    append(image, header2(5, 1));
    // The byte 0xFF cannot occur in UTF-8, so this subject cannot be decoded. The fax group block
    // behind it shows that parsing goes on regardless.
    Bytes subject(52, 0xFF);
    append(image, subject);
    append(image, header2(4, 1));
    // One member makes 38 + 2 = 40 bytes. Byte 1 is the low byte of the group number, byte 37 of
    // the count and byte 39 of the first member. Fax groups keep their count at offset 36, e-mail
    // groups at offset 2.
    Bytes faxGroup(40, 0);
    faxGroup[1] = 9;
    faxGroup[37] = 1;
    faxGroup[39] = 7;  // member 7: no such fax
    append(image, faxGroup);

    PAB client;
    PAB::Datas datas;
    // The old value makes the later check meaningful: an unreadable subject has to replace it, not
    // leave it standing.
    datas.setEmailSubject("old");
    ASSERT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image), &datas),
              0u);
    ASSERT_EQ(datas.deviceFaxAddrs().size(), 2u);
    // The two faxes come from separate blocks, so the second block must add to the list and not
    // replace it.
    EXPECT_EQ(datas.deviceFaxAddrs()[0]->number(), 1);
    EXPECT_EQ(datas.deviceFaxAddrs()[1]->number(), 2);
    ASSERT_EQ(datas.deviceEmailGroups().size(), 1u);
    EXPECT_EQ(datas.deviceEmailGroups()[0]->memIDList(), (std::vector<std::int32_t>{1, 2}));
    // The group block came before the e-mail block, so these links can only be made once the
    // e-mails are parsed as well.
    EXPECT_EQ(datas.deviceEmailGroups()[0]->members().size(), 2u);
    EXPECT_EQ(datas.deviceEmailAddrs()[0]->name(), "A");
    EXPECT_EQ(datas.emailSubject(), "");
    ASSERT_EQ(datas.deviceFaxGroups().size(), 1u);
    // The unmatched number 7 stays in the number list although nothing is linked to it, so the two
    // lists may differ in size.
    EXPECT_EQ(datas.deviceFaxGroups()[0]->memIDList(), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(datas.deviceFaxGroups()[0]->members().size(), 0u);
}

// The image has a group block but no e-mail block. Missing members are not an error: the parse
// succeeds and the three numbers are kept.
TEST(BulkImageParse, GroupsWithoutMembersOfTheirKindStayUnlinked) {
    Bytes image = header1(1);
    append(image, header2(1, 1));
    append(image, fixture("email_group3.bin"));
    PAB client;
    PAB::Datas datas;
    ASSERT_EQ(client.pab_PabDownload_ParseToRecords_outRecordDatas(
                  std::span<const std::uint8_t>(image), &datas),
              0u);
    EXPECT_EQ(datas.deviceEmailGroups()[0]->memIDList(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(datas.deviceEmailGroups()[0]->members().empty());
}

TEST(PABGroupLinking, EachNumberLinksTheFirstRecordOnce) {
    auto four = faxRecord(4, "four", "4");
    PAB::FaxList members{four, faxRecord(5, "five", "5")};
    auto group = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
    // Number 4 appears twice and 9 matches no record, so a single link is expected. Fax 5 is not
    // listed and must stay out.
    group->memIDList() = {4, 9, 4};
    PAB::FaxGroupList groups{group};
    EXPECT_TRUE(PAB::pab_AddFaxToGroup_inOutGroup(&members, &groups));
    ASSERT_EQ(group->members().size(), 1u);
    EXPECT_TRUE(group->members().contains(four.get()));
    // An empty member list is valid input and returns true; only the null pointer is refused.
    PAB::FaxList none;
    EXPECT_TRUE(PAB::pab_AddFaxToGroup_inOutGroup(&none, &groups));
    EXPECT_FALSE(PAB::pab_AddFaxToGroup_inOutGroup(nullptr, &groups));
}

TEST(PABUnpackers, ArgumentsAreChecked) {
    const Bytes data = fixture("fax_name40.bin");
    PAB::FaxList out;
    std::uint64_t used = 0;
    // Each call breaks one argument in turn: a count of zero, no data, no output list, no length
    // output. The fifth is the valid call, and its 90 is the size of one fax record.
    EXPECT_EQ(PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(0, data, &out, &used),
              0x20000006u);
    EXPECT_EQ(PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(1, {}, &out, &used),
              0x20000006u);
    EXPECT_EQ(PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(1, data, nullptr, &used),
              0x20000006u);
    EXPECT_EQ(PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(1, data, &out, nullptr),
              0x20000006u);
    EXPECT_EQ(PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(1, data, &out, &used),
              0u);
    EXPECT_EQ(used, 90u);
    std::string body;
    EXPECT_EQ(PAB::pab_DataToEmailBody_outBody_parsedDataLength(data, nullptr, &used), 0x20000006u);
    EXPECT_EQ(PAB::pab_DataToEmailBody_outBody_parsedDataLength(data, &body, &used), 0u);
    // The reported length is the full size of the body field, although the fax bytes passed in are
    // only 90. A caller that advances by it must check it against what is left.
    EXPECT_EQ(used, 202u);
}

}  // namespace
