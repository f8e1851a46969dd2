// The comparers, the three-way change check and the record access on a data set.
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using Compare = comKorvalenNdLoomfieldScannerMRVRecordCompare;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using Fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

// Leaves the flag as create() set it, so two records built from the same arguments compare equal.
std::shared_ptr<Fax> fax(int number, std::optional<std::string> name, std::string faxNumber) {
    auto record = Fax::create();
    record->setNumber(number);
    record->setName(name);
    record->setFaxNumber(faxNumber);
    return record;
}

// The name is fixed, so groups with the same number can differ only in their members. The member
// records are shared with the caller, not copied.
std::shared_ptr<FaxGroup> group(int number, const std::vector<std::shared_ptr<Fax>>& members) {
    auto record = FaxGroup::create();
    record->setNumber(number);
    record->setName(std::string("G"));
    MRVRecordSet set;
    for (const auto& member : members) set.insert(member);
    record->members() = set;
    return record;
}

// Number and name are fixed, so two of these differ only by password. It is stored encrypted, as
// serverCompare_withRecords expects to find it.
std::shared_ptr<Server> server(std::optional<std::string> password) {
    auto record = Server::create();
    record->setNumber(1);
    record->setName(std::string("S"));
    record->setPassword(Utilities::encryptedData(password));
    return record;
}

// Checks the rules for single fields first, then those for lists, groups, passwords and timestamps
// that build on them.
TEST(RecordCompare, FieldAndListRules) {
    const Compare compare;
    EXPECT_TRUE(compare.stringCompare_withString(std::nullopt, std::string()));
    EXPECT_FALSE(compare.stringCompare_withString(std::string("a"), std::string("A")));
    EXPECT_TRUE(compare.dateCompare_withDate(std::nullopt, platform::text::Date{5}));
    EXPECT_FALSE(compare.dateCompare_withDate(platform::text::Date{5}, std::nullopt));

    const auto a = fax(1, std::nullopt, "1"), b = fax(2, "B", "2");
    // Two rules at once: the second list is in reverse order, and record 1 has a missing name on
    // one side and an empty one on the other.
    EXPECT_TRUE(compare.faxCompare_withRecords({a, b}, {fax(2, "B", "2"), fax(1, "", "1")}));
    EXPECT_FALSE(compare.faxCompare_withRecords({a, b}, {a, b, fax(3, "C", "3")}));
    auto flagged = fax(1, std::nullopt, "1");
    // The flag is now the only difference between this record and a.
    flagged->setFlag(1);
    EXPECT_FALSE(compare.faxCompare_withRecords({a}, {flagged}));

    const auto c = fax(3, "C", "3");
    // Both groups hold the same two records, inserted in opposite order; sorting by number makes
    // them match.
    EXPECT_TRUE(compare.faxGroupCompare_withRecords({group(1, {a, b})}, {group(1, {b, a})}));
    EXPECT_FALSE(compare.faxGroupCompare_withRecords({group(1, {a, b})}, {group(1, {a, b, c})}));

    // The passwords have the same length and differ in the last letter only, so the result depends
    // on the decrypted text.
    EXPECT_FALSE(compare.serverCompare_withRecords({server("abc")}, {server("abd")}));
    EXPECT_TRUE(compare.serverCompare_withRecords({server(std::nullopt)}, {server(std::nullopt)}));

    const auto stamped = MyFax::create();  // stamped when made
    const auto unstamped = std::make_shared<MyFax>(MRVRecordStart::Blank);
    ASSERT_TRUE(stamped->timestamp());
    ASSERT_FALSE(unstamped->timestamp());
    // The same pair is tried both ways round. Since this direction is equal, the other fields
    // match, and the timestamp alone makes the reverse differ.
    EXPECT_TRUE(compare.myFaxCompare_withRecords({unstamped}, {stamped}));
    EXPECT_FALSE(compare.myFaxCompare_withRecords({stamped}, {unstamped}));
}

TEST(RecordCompare, Utf8DataToText) {
    // C3 A4 is one two-byte character. The second array stops after its lead byte, so the text is
    // incomplete and must be refused, including the valid 0x41 before it.
    const std::vector<std::uint8_t> good{0x41, 0xC3, 0xA4}, bad{0x41, 0xC3};
    EXPECT_EQ(StringFromUTF8Data(good), "A\xC3\xA4");
    EXPECT_FALSE(StringFromUTF8Data(bad));
    EXPECT_FALSE(StringFromUTF8Data({}));
}

// Old, new and current data sets for the change check.
struct CheckSets {
    // The three sets start out equal in content, so each difference a test sees is one it made
    // itself.
    Datas old, edited, current;
    CheckSets() {
        // One entry is shared by all three sets because create() stamps the time: entries made
        // separately could differ by timestamp and look like a change.
        const auto entry = MyFax::create();
        for (Datas* data : {&old, &edited, &current}) {
            data->deviceFaxAddrs().push_back(fax(1, "A", "1"));
            data->deviceServerAddrs().push_back(server("pw"));
            data->myFaxAddrs().push_back(entry);
        }
    }
};

// One row of the table below, filled by position, so the order of the fields must match the rows.
// The first group says what to change, then come flags and answer, and the rest is what the call
// must produce.
struct CheckCase {
    const char* name;
    bool userChangesFax, deviceChangesFax, userChangesServer, deviceChangesServer;
    bool userChangesText, myFax, deviceChangesMyFax;
    std::uint32_t flags;
    std::optional<long> answer;  // the overwrite question's answer; none: no question
    std::uint32_t status;
    bool contact, serverOut, myFaxOut;
};

class ChangeCheck : public testing::TestWithParam<CheckCase> {};

// Applies the row's changes to the edited and current sets, scripts the answer if there is one,
// runs the check once and compares status, alerts and the three outputs.
TEST_P(ChangeCheck, BooleansQuestionAndStatus) {
    const CheckCase& c = GetParam();
    CheckSets sets;
    // User and device write different names, so when both change the fax the two sets differ from
    // each other as well as from the old one.
    if (c.userChangesFax) sets.edited.deviceFaxAddrs()[0] = fax(1, "User", "1");
    if (c.deviceChangesFax) sets.current.deviceFaxAddrs()[0] = fax(1, "Device", "1");
    if (c.userChangesServer) sets.edited.deviceServerAddrs()[0] = server("user");
    if (c.deviceChangesServer) sets.current.deviceServerAddrs()[0] = server("device");
    if (c.userChangesText) sets.edited.setEmailSubject("New subject");
    // An added entry changes the count, so the lists differ whatever the timestamps are.
    if (c.deviceChangesMyFax) sets.current.myFaxAddrs().push_back(MyFax::create());
    // The same field is also passed to the call as its isMyFax argument, so each PC-fax row has a
    // user change.
    if (c.myFax) sets.edited.myFaxAddrs().push_back(MyFax::create());
    platform::ui::testing::ScriptedUser user;
    if (c.answer) user.answerNextAlertWithCode(*c.answer);
    // All three start as false, so an expected false also covers an output that the call leaves
    // untouched.
    bool myFax = false, contact = false, serverOut = false;
    Facade facade;
    EXPECT_EQ(
        facade
            .CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
                &sets.old, &sets.edited, &sets.current, c.flags, c.myFax, &myFax, &contact,
                &serverOut),
        c.status);
    // A row with an answer must show exactly one alert and a row without must show none; an
    // unscripted question fails the test.
    EXPECT_EQ(user.shownAlerts().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(user.unexpected(), 0u);
    EXPECT_EQ(contact, c.contact);
    EXPECT_EQ(serverOut, c.serverOut);
    EXPECT_EQ(myFax, c.myFaxOut);
}

// The rows are best read in pairs. When both sides changed, 0x20 brings the question: 1001 ends
// with 0x20000004 though the server output is still true, 1000 ends with 0. With flags 0 the same
// conflict passes unasked. The PC-fax rows never ask: in a conflict, 0x20 sets the output, while
// flags 0 leave it at the false the test put there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeCheck,
    testing::Values(CheckCase{"OnlyDeviceChanged", false, true, false, false, false, false, false,
                              0x20, std::nullopt, 0, false, false, false},
                    CheckCase{"BothChangedServerCancel", false, false, true, true, false, false,
                              false, 0x20, 1001, 0x20000004, false, true, false},
                    CheckCase{"BothChangedFaxYes", true, true, false, false, false, false, false,
                              0x20, 1000, 0, true, false, false},
                    CheckCase{"BothChangedNoAsking", true, true, true, true, false, false, false, 0,
                              std::nullopt, 0, true, true, false},
                    CheckCase{"SubjectAloneChangesNothing", false, false, false, false, true, false,
                              false, 0x20, std::nullopt, 0, false, false, false},
                    CheckCase{"MyFaxUserChange", false, false, false, false, false, true, false, 0,
                              std::nullopt, 0, false, false, true},
                    CheckCase{"MyFaxConflictWrites", false, false, false, false, false, true, true,
                              0x20, std::nullopt, 0, false, false, true},
                    CheckCase{"MyFaxConflictLeftAsCallerSet", false, false, false, false, false,
                              true, true, 0, std::nullopt, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A PC-fax file that only another writer changed since the read is no conflict: nothing to
// write, with or without the overwrite bit, and no question.
TEST(ChangeCheck, MyFaxChangedOnlyInTheFileIsNotWritten) {
    // 0x1020 contains the 0x20 bit together with another one, so the result must not depend on
    // 0x20 standing alone.
    for (const std::uint32_t flags : {0x0u, 0x20u, 0x1020u}) {
        CheckSets sets;
        // Old and edited stay equal; only the current set gains an entry.
        sets.current.myFaxAddrs().push_back(MyFax::create());
        platform::ui::testing::ScriptedUser user;
        bool myFax = false, contact = false, server = false;
        EXPECT_EQ(
            Facade()
                .CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
                    &sets.old, &sets.edited, &sets.current, flags, true, &myFax, &contact,
                    &server),
            0u)
            << flags;
        EXPECT_FALSE(myFax) << flags;
        EXPECT_TRUE(user.shownAlerts().empty()) << flags;
    }
}

// Only the current set is missing, and that alone must give the error status. One variable can
// serve all three outputs because none of them is checked.
TEST(ChangeCheck, MissingArgument) {
    Datas data;
    bool flag = false;
    Facade facade;
    EXPECT_EQ(
        facade
            .CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
                &data, &data, nullptr, 0, false, &flag, &flag, &flag),
        0x20000006u);
}

TEST(FacadeDataAccess, ListOperations) {
    Facade facade;
    Datas data;
    const auto record = fax(1, "A", "1");
    // Numbers start at 1: 0 is refused and the list stays empty.
    EXPECT_EQ(facade.LSTKData_Add_Fax_inNum_inFax(&data, 0, record), 0x20000006u);
    EXPECT_EQ(facade.LSTKData_GetCount_Fax(&data), 0u);

    ASSERT_EQ(facade.LSTKData_SetLimit_Fax_inLimit(&data, 2), 0u);
    // Going over the limit of 2 is reported, yet the record is still stored. Number 3 lands at
    // index 2, and the list grows from empty to three slots.
    EXPECT_EQ(facade.LSTKData_Add_Fax_inNum_inFax(&data, 3, record), 0x20000002u);
    ASSERT_EQ(facade.LSTKData_GetCount_Fax(&data), 3u);
    EXPECT_EQ(data.deviceFaxAddrs()[2], record);

    std::shared_ptr<Fax> out;
    // Indexes start at 0, so with three slots 3 is the first one out of range, and the output
    // stays null.
    EXPECT_EQ(facade.LSTKData_GetAt_Fax_inIndex_outFax(&data, 3, &out), 0x20000005u);
    EXPECT_EQ(out, nullptr);
    // Index 1 gives the record too, although it was added as number 3.
    EXPECT_EQ(facade.LSTKData_GetAt_Fax_inIndex_outFax(&data, 1, &out), 0u);
    EXPECT_EQ(out, record);

    // No data set.
    EXPECT_EQ(facade.LSTKData_Add_ServerAddress_inNum_inServer(nullptr, 1, server("x")),
              0x2000000au);
    // The output pointer is null as well, and the status is the same as for a missing data set
    // alone.
    EXPECT_EQ(facade.LSTKData_GetAt_MyFax_inIndex_outMyFax(nullptr, 0, nullptr), 0x2000000au);
    EXPECT_EQ(facade.LSTKData_SetLimit_EMailGroup_inLimit(nullptr, 1), 0x2000000au);
    // A count has no status to return, so a missing data set reads as 0.
    EXPECT_EQ(facade.LSTKData_GetCount_Contact(nullptr), 0u);
}

TEST(FacadeDataAccess, SubjectAndBody) {
    Facade facade;
    Datas data;
    EXPECT_EQ(facade.LSTKData_GetCount_EMailSubject(&data), 0u);
    ASSERT_EQ(facade.LSTKData_Add_EMailSubject_inEmailSubject(&data, std::string("S")), 0u);
    EXPECT_EQ(facade.LSTKData_GetCount_EMailSubject(&data), 1u);
    ASSERT_EQ(facade.LSTKData_Add_EMailBody_inEmailBody(&data, std::string("body")), 0u);
    std::string text = "x";
    ASSERT_EQ(facade.LSTKData_GetAt_EMailBody_outEmailBody(&data, &text), 0u);
    // The getter appends to the caller's string instead of replacing it: "x" plus "body" gives
    // "xbody". Callers that want the body alone must pass an empty string.
    EXPECT_EQ(text, "xbody");
    EXPECT_EQ(facade.LSTKData_GetAt_EMailBody_outEmailBody(&data, nullptr), 0x2000000au);
    EXPECT_EQ(facade.LSTKData_GetAt_EMailSubject_outEmailSubject(nullptr, &text), 0x2000000au);
    EXPECT_EQ(facade.LSTKData_GetCount_EMailBody(nullptr), 0u);
}

}  // namespace
