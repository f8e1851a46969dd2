// The detail pane's text of each kind, against texts written out by hand.
#include <gtest/gtest.h>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "FWKCTVCommon/Model/testing/MRVModelTestBundle.h"
#include "FWKCTVCommon/Model/testing/MRVNamedRecord.h"

namespace {

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

// The expected texts hold the labels and layout literally, so a change to either shows up here.
// Each record kind passes through detailOf, which checks the styling as well as returning the
// text.
class DetailText : public ::testing::Test {
protected:
    // The group list looks its label up in the main bundle at each call, so the bundle has to be
    // in place before a record writes its text.
    void SetUp() override { installModelTestBundle(); }

    // The text, checking that exactly the head (up to the empty line) is bold.
    static std::string detailOf(const Record& record, const Record::GroupList& groups = {}) {
        platform::text::StyledText text;
        // Starting from a filled text shows that a record replaces the content: anything left over
        // would stand at the front of the string and of the first run.
        text.append("old content");
        record.createDetailTextOfRecord_withMembershipByName(&text, groups);
        // The first empty line ends the head, and the 2 takes in both newlines. For the group
        // "Team" below, the first line has 16 characters with its newline and the second 17
        // without, so find gives 33 and the bold run must be 35 long.
        const std::size_t headEnd = text.text().find("\n\n") + 2;
        EXPECT_GE(text.runs().size(), 1u);
        EXPECT_TRUE(text.runs()[0].bold);
        EXPECT_EQ(text.runs()[0].start, 0u);
        EXPECT_EQ(text.runs()[0].length, headEnd);
        for (const auto& run : text.runs()) EXPECT_EQ(run.pointSize, 12.0);
        // A record may have a head and no body, as the emptied group further down has, so the
        // second run is checked only when there is one.
        if (text.runs().size() > 1) {
            EXPECT_FALSE(text.runs()[1].bold);
        }
        return text.text();
    }
};

// The number 7 appears padded to three digits, and the second group follows a bare tab. Without
// groups, the label of the list goes too.
TEST_F(DetailText, FaxAddressWithTwoGroups) {
    auto fax = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(7, "Ann");
    fax->setFaxNumber(std::string("0312345678"));
    const Record::GroupList groups = {
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "Office"),
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(3, "Family")};
    EXPECT_EQ(detailOf(*fax, groups),
              "Speed Dial :\t007\nName :\tAnn\n\n"
              "Fax :\t0312345678\n"
              "This Entry is a member of :\t001. Office\n"
              "\t003. Family\n");
    EXPECT_EQ(detailOf(*fax), "Speed Dial :\t007\nName :\tAnn\n\nFax :\t0312345678\n");
}

// Neither type nor port is set before the first check, so it also fixes what a new server starts
// with: SMB and port 139. With type 0 the Share line goes although the share is still set. The
// password bytes have no line in either text.
TEST_F(DetailText, ServersShowTheShareForSmbOnlyAndNeverThePassword) {
    auto server = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(2, "Files");
    server->setServer(std::string("files.example"));
    server->setShare(std::string("scans"));
    server->setPath(std::string("/in"));
    server->setUser(std::string("bob"));
    server->setPassword(std::vector<std::uint8_t>(8, 0xAB));
    EXPECT_EQ(detailOf(*server),
              "No. :\t002\nName :\tFiles\n\n"
              "Server :\tfiles.example\nProtocol :\tSMB\nShare :\tscans\nPath :\t/in\n"
              "User :\tbob\nPort :\t139\n");
    server->setServerType(0);
    server->setServerPort(21);
    EXPECT_EQ(detailOf(*server),
              "No. :\t002\nName :\tFiles\n\n"
              "Server :\tfiles.example\nProtocol :\tFTP\nPath :\t/in\nUser :\tbob\n"
              "Port :\t21\n");
}

// Every field of the contact is filled here, which fixes the order of its lines and the wording of
// a set favorite.
TEST_F(DetailText, Contact) {
    auto contact = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>(5, "Cara");
    contact->setIndexKey(std::string("c"));
    contact->setFavorite(true);
    contact->setFaxNumber(std::string("0311"));
    contact->setMailAddress(std::string("cara@example.com"));
    EXPECT_EQ(detailOf(*contact),
              "Contact No. :\t005\nName :\tCara\n\n"
              "Index :\tc\nFavorite :\tYes\nFax :\t0311\nE-mail :\tcara@example.com\n");
}

// The members are given in an order that differs from the sorted one. Ann has number 2 and bob
// number 1, and Amy has 3 and Zed 1, so sorting by number would fail both checks.
TEST_F(DetailText, GroupsListTheirMembersSortedByName) {
    auto bob = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(1, "bob");
    bob->setFaxNumber(std::string("2"));
    auto ann = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(2, "Ann");
    ann->setFaxNumber(std::string("1"));
    auto friends = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(1, "Friends");
    friends->setMembers({bob, ann});
    // The time differs from run to run, so the expected text takes it from the record itself.
    EXPECT_EQ(detailOf(*friends), "Group Name :\tFriends\nModified :\t" +
                                      friends->timestampString() +
                                      "\n\n"
                                      "Members :\tAnn (1)\n\tbob (2)\n");

    auto faxGroup = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "Team");
    auto zed = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(1, "Zed");
    zed->setFaxNumber(std::string("0399"));
    auto amy = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(3, "Amy");
    amy->setFaxNumber(std::string("0312"));
    faxGroup->setMembers({zed, amy});
    EXPECT_EQ(detailOf(*faxGroup),
              "Group No. :\t001\nGroup Name :\tTeam\n\n"
              "Members :\t003. Amy (0312)\n\t001. Zed (0399)\n");
    // Without members the label disappears as well, and the text ends with the head's empty line.
    faxGroup->setMembers({});
    EXPECT_EQ(detailOf(*faxGroup), "Group No. :\t001\nGroup Name :\tTeam\n\n");
}

// The group's number 4 must not appear: PC-fax groups are listed by name alone, without a leading
// ". ".
TEST_F(DetailText, MyFaxAddressListsGroupNamesOnly) {
    auto recipient = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(9, "Dan");
    recipient->setFaxNumber(std::string("0355"));
    recipient->setCompany(std::string("Acme"));
    recipient->setMemo(std::string("after 5"));
    const Record::GroupList groups = {
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(4, "Clients")};
    EXPECT_EQ(detailOf(*recipient, groups),
              "Name :\tDan\nModified :\t" + recipient->timestampString() +
                  "\n\nFax :\t0355\nCompany :\tAcme\nMemo :\tafter 5\n"
                  "This Entry is a member of :\tClients\n");
}

// A null text has to be accepted by the kinds and by the base record alike. The base record has no
// detail of its own and does not even clear the text, unlike the kinds, which replace it.
TEST_F(DetailText, AbsentTextIsLeftAlone) {
    for (const std::shared_ptr<Record>& record :
         {std::shared_ptr<Record>(comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create()),
          std::shared_ptr<Record>(comKorvalenNdLoomfieldScannerMRVMyFaxGroup::create()),
          Record::create()}) {
        record->createDetailTextOfRecord_withMembershipByName(nullptr, {});
    }
    platform::text::StyledText text;
    text.append("kept");
    Record::create()->createDetailTextOfRecord_withMembershipByName(&text, {});
    EXPECT_EQ(text.text(), "kept");
}

}  // namespace
