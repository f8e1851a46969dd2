/*
 * Checks the starting state of a data set and what its deep copy contains. Each copy case fills a
 * small set with numbered records, calls copyWithZone and compares the results by pointer and by
 * value. Different pointers between source and copy show that a new record was made, while equal
 * pointers within the copy show that a group was linked to the copy's own address list. The cases
 * share no state and can run in any order.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Model/testing/MRVNamedRecord.h"

namespace {

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;

// The set is const, so the checks also exercise the const accessors.
TEST(RecordDatas, NewSetHasTheKindsLimitsAndNothingElse) {
    const Datas datas;
    EXPECT_EQ(datas.faxLimit(), 200u);
    EXPECT_EQ(datas.emailLimit(), 100u);
    EXPECT_EQ(datas.faxGroupLimit(), 6u);
    EXPECT_EQ(datas.emailGroupLimit(), 10u);
    EXPECT_EQ(datas.serverAddressLimit(), 32u);
    EXPECT_EQ(datas.contactLimit(), 120u);
    EXPECT_EQ(datas.myFaxLimit(), 500u);
    EXPECT_EQ(datas.myFaxGroupLimit(), 500u);
    // All eight lists are joined in one condition, so a failure tells that some list is filled but
    // not which one.
    EXPECT_TRUE(datas.deviceContactAddrs().empty() && datas.deviceFaxGroups().empty() &&
                datas.deviceEmailGroups().empty() && datas.deviceServerAddrs().empty() &&
                datas.myFaxAddrs().empty() && datas.myFaxGroups().empty() &&
                datas.deviceFaxAddrs().empty() && datas.deviceEmailAddrs().empty());
    EXPECT_EQ(datas.password(), "");
    EXPECT_EQ(datas.emailSubject(), "");
    EXPECT_EQ(datas.emailBody(), "");
}

// The source has addresses 3 and 5, and a group with numbers {3, 7} whose member set holds 5. The
// copied group must have 3 as its sole member: 7 matches no address and is skipped, though it
// stays in the number list, and 5 is not among the numbers.
TEST(RecordDatas, CopyLinksGroupsByTheirNumbers) {
    Datas source;
    auto three = mrvNamedRecord<FaxAddress>(3, "Three");
    source.deviceFaxAddrs() = {three, mrvNamedRecord<FaxAddress>(5, "Five")};
    auto group = mrvNamedRecord<FaxGroup>(1, "Team");
    group->memIDList() = {3, 7};
    group->members().insert(source.deviceFaxAddrs()[1]);  // the set is not what is copied
    source.deviceFaxGroups().push_back(group);

    const Datas copy = source.copyWithZone();
    ASSERT_EQ(copy.deviceFaxGroups().size(), 1u);
    const auto& copied = copy.deviceFaxGroups()[0];
    EXPECT_NE(copied, group);
    EXPECT_EQ(copied->memIDList(), (std::vector<std::int32_t>{3, 7}));
    // Asserted, not merely expected, because the next lines index element 0.
    ASSERT_EQ(copied->members().size(), 1u);
    EXPECT_EQ(copied->members().records()[0], copy.deviceFaxAddrs()[0]);
    EXPECT_NE(copied->members().records()[0], three);

    // Possible on a const set because only the list is const. The source record must keep its
    // name.
    copy.deviceFaxAddrs()[0]->setName(std::string("Changed"));
    EXPECT_EQ(three->name(), "Three");
    // Copying a record must not count as an edit of it.
    EXPECT_EQ(copy.deviceFaxAddrs()[1]->changeCount(), 0);
}

TEST(RecordDatas, DuplicateNumbersLinkTheFirst) {
    Datas source;
    source.myFaxAddrs() = {
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(4, "first"),
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(4, "second")};
    auto group = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(1);
    group->memIDList() = {4};
    source.myFaxGroups().push_back(group);
    auto mailGroup = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(2);
    mailGroup->memIDList() = {1};
    source.deviceEmailGroups().push_back(mailGroup);
    // The address is added after its group, which shows that the order of filling the source does
    // not matter.
    source.deviceEmailAddrs().push_back(
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(1, "mail"));

    const Datas copy = source.copyWithZone();
    // Size 1 shows that the second address numbered 4 is not linked as well.
    ASSERT_EQ(copy.myFaxGroups()[0]->members().size(), 1u);
    EXPECT_EQ(copy.myFaxGroups()[0]->members().records()[0]->name(), "first");
    EXPECT_EQ(copy.myFaxGroups()[0]->members().records()[0], copy.myFaxAddrs()[0]);
    EXPECT_EQ(copy.deviceEmailGroups()[0]->members().records()[0], copy.deviceEmailAddrs()[0]);
}

TEST(RecordDatas, CopyTakesEveryListTheLimitsAndTheTexts) {
    Datas source;
    source.setFaxLimit(7);
    source.setMyFaxLimit(9);
    source.setPassword("1234");
    source.setEmailSubject("Scan");
    source.setEmailBody("Attached.");
    source.deviceContactAddrs().push_back(
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>(1, "c"));
    source.deviceServerAddrs().push_back(
        mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(2, "s"));

    Datas copy = source.copyWithZone();
    EXPECT_EQ(copy.faxLimit(), 7u);
    EXPECT_EQ(copy.myFaxLimit(), 9u);
    // Never set in the source, so this shows that an untouched default comes through too.
    EXPECT_EQ(copy.emailLimit(), 100u);
    EXPECT_EQ(copy.password(), "1234");
    EXPECT_EQ(copy.emailSubject(), "Scan");
    EXPECT_EQ(copy.emailBody(), "Attached.");
    ASSERT_EQ(copy.deviceContactAddrs().size(), 1u);
    EXPECT_TRUE(
        copy.deviceContactAddrs()[0]->isEqualToRecord(source.deviceContactAddrs()[0].get()));
    // Equal content but another object, which together with the check above makes it a true copy.
    EXPECT_NE(copy.deviceContactAddrs()[0], source.deviceContactAddrs()[0]);
    EXPECT_EQ(copy.deviceServerAddrs()[0]->name(), "s");

    copy.password() = "9999";  // overwritten in place, as the facade does
    EXPECT_EQ(source.password(), "1234");
}

}  // namespace
