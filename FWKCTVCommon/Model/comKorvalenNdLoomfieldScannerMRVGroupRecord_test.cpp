/*
 * Tests membership edits, linking by number and copying, using fax groups and, once, an e-mail
 * group. The fixture ties three addresses and a group to one recording document, whose undo stack
 * and call lists show what the edits did. endEvent closes an undo step so that the next edit
 * starts its own, and clearCalls drops the notifications recorded so far. The linking and copying
 * tests use records without a document.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/testing/MRVRecordingDelegate.h"

namespace {

using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;

// The default fax number is not empty, so validMembers keeps such a record; passing "" makes one
// that it drops.
std::shared_ptr<FaxAddress> faxAddress(std::int32_t number, const char* faxNumber = "0312") {
    auto record = FaxAddress::create();
    record->setNumber(number);
    record->setFaxNumber(std::string(faxNumber));
    return record;
}

// A group and three addresses held by one document.
class GroupMembership : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& r : {a_, b_, c_}) r->setDelegate(&document_);
        // Membership edits notify records only when the group has a delegate, so this must be in
        // place before a test edits.
        group_->setDelegate(&document_);
    }
    std::vector<std::int32_t> numbers() const { return group_->memIDList(); }

    // Declared before the records, so it still exists when the fixture releases them.
    MRVRecordingDelegate document_;
    std::shared_ptr<FaxAddress> a_ = faxAddress(1);
    std::shared_ptr<FaxAddress> b_ = faxAddress(2);
    std::shared_ptr<FaxAddress> c_ = faxAddress(3);
    std::shared_ptr<FaxGroup> group_ = FaxGroup::create();
};

TEST_F(GroupMembership, SetMembersIsOneStepThatTellsJoinersAndLeavers) {
    group_->setMembers({a_, b_});
    document_.endEvent();
    document_.clearCalls();

    group_->setMembers({b_, a_});
    EXPECT_FALSE(document_.undo.canRedo());
    EXPECT_TRUE(document_.changed.empty()) << "the same records change nothing";

    group_->setMembers({b_, c_});
    document_.endEvent();
    // The first set and this one count; the reordered set between them does not.
    EXPECT_EQ(group_->changeCount(), 2);
    EXPECT_EQ(document_.membershipChanged,
              (std::vector<MRVRecordingDelegate::Record*>{a_.get(), c_.get()}));
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{2, 3}));

    document_.clearCalls();
    // Undo runs setMembers with {a, b}: c has left and is told first, then a, which has joined
    // again.
    document_.undo.undo();
    EXPECT_TRUE(group_->members().sameRecords({a_, b_}));
    EXPECT_EQ(document_.membershipChanged,
              (std::vector<MRVRecordingDelegate::Record*>{c_.get(), a_.get()}));
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(group_->changeCount(), 1);
}

TEST_F(GroupMembership, SingleAddsLeaveTheNumberListSetAddsRebuildIt) {
    group_->addMembersObject(a_);
    document_.endEvent();
    EXPECT_TRUE(group_->members().contains(a_.get()));
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(document_.membershipChanged.size(), 1u);

    group_->addMembersObject(a_);
    // c is not a member, so this returns before registering undo, like the repeated add above.
    group_->removeMembersObject(c_);
    EXPECT_FALSE(document_.undo.canRedo());
    EXPECT_EQ(group_->changeCount(), 1);

    // The union is the current set: setMembers has nothing to do.
    group_->addMembers({a_});
    EXPECT_TRUE(numbers().empty());
    // The union {a, b} is a real change, so the rebuilt list also takes in a's number 1, which the
    // single add left out.
    group_->addMembers({b_});
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2}));
    group_->removeMembers({a_});
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{2}));
    document_.endEvent();

    group_->removeMembersObject(b_);
    document_.endEvent();
    EXPECT_TRUE(group_->members().empty());
    document_.undo.undo();
    EXPECT_TRUE(group_->members().contains(b_.get()));
}

TEST_F(GroupMembership, ValidMembersDropsAddresslessMembersWithUndo) {
    auto empty = faxAddress(4, "");
    empty->setDelegate(&document_);
    group_->setMembers({a_, empty});
    document_.endEvent();
    document_.clearCalls();

    // Although it reads like a getter, this call edits the group: it drops the record without a
    // fax number as an undoable step.
    const MRVRecordSet& valid = group_->validMembers();
    document_.endEvent();
    EXPECT_TRUE(valid.sameRecords({a_}));
    EXPECT_EQ(document_.membershipChanged,
              (std::vector<MRVRecordingDelegate::Record*>{empty.get()}));
    document_.undo.undo();
    EXPECT_TRUE(group_->members().sameRecords({a_, empty}));

    auto mailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::create();
    auto mail = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    // Inserted straight into the set of a group without a delegate, so the drop has to work
    // without one too.
    mailGroup->members().insert(mail);
    EXPECT_TRUE(mailGroup->validMembers().empty());
}

TEST(GroupLinking, NumbersWithoutRecordsStayInTheList) {
    auto group = FaxGroup::create();
    group->memIDList() = {5, 9, 5};
    const std::vector<std::shared_ptr<FaxAddress>> pool = {faxAddress(9), faxAddress(5)};
    // 5 takes pool[1] and 9 takes pool[0]; the second 5 finds pool[1] again and adds nothing.
    group->linkMembersFromPool(pool);
    EXPECT_TRUE(group->members().sameRecords({pool[0], pool[1]}));
    EXPECT_EQ(group->members().records().front(), pool[1]) << "linked in list order";

    auto unknown = FaxGroup::create();
    unknown->memIDList() = {77};
    unknown->linkMembersFromPool(pool);
    EXPECT_TRUE(unknown->members().empty());
    EXPECT_EQ(unknown->memIDList(), (std::vector<std::int32_t>{77}));
    EXPECT_EQ(unknown->changeCount(), 0);
}

TEST(GroupCopy, NumbersWithoutMembers) {
    auto group = FaxGroup::create();
    group->setNumber(2);
    group->setName(std::string("Team"));
    group->setMembers({faxAddress(1), faxAddress(8)});
    const auto copy = std::static_pointer_cast<FaxGroup>(group->copyWithZone());
    EXPECT_TRUE(copy->members().empty());
    EXPECT_EQ(copy->memIDList(), (std::vector<std::int32_t>{1, 8}));
    // Equality holds although the copy has no members, so it cannot depend on the member set.
    EXPECT_TRUE(copy->isEqualToRecord(group.get()));
    EXPECT_EQ(&copy->kind(), &FaxGroup::classKind());
    const auto sorted = group->sortedMembersByNumber();
    EXPECT_EQ(sorted.front()->number(), 1);
}

}  // namespace
