// The membership sheet offscreen: the group limits' alerts, what stays selected after a move,
// drags between the two lists, and Cancel.
#include "Contavel/AddBookClass/PanelController/MRVMemberPanelController.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using Panel = MRVMemberPanelController;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using EmailAddress = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;
using EmailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;
using Records = Panel::Records;
using platform::ui::testing::ScriptedUser;

// Gives `count` new records numbered from `first` and named after their numbers: numbered<T>(3)
// makes 1, 2, 3 with the names R1, R2, R3. The tests compare records by pointer, so those of two
// calls are never equal.
template <class T>
Records numbered(int count, int first = 1) {
    Records out;
    for (int i = 0; i < count; ++i) {
        auto r = T::create();
        r->setNumber(first + i);
        r->setName("R" + std::to_string(first + i));
        out.push_back(r);
    }
    return out;
}

// Runs the sheet and does `act` inside its run; `act` ends it.
int runWith(Panel& panel, const MRVAddressRecordPointer& record, Records& current,
            const Records& candidates, std::function<void()> act) {
    // Queued before the run, since the next call returns only when the sheet has ended. With a
    // delay of 0 it fires once the run's event loop turns; `act` may capture the test's locals by
    // reference, as they outlive the run.
    QTimer::singleShot(0, std::move(act));
    return panel.runModalWithRecord_current_candidates_parent(record, current, candidates, nullptr);
}

class MemberPanel : public ::testing::Test {
protected:
    void SetUp() override { installEditorTestBundle(); }
};

// A move past a limit is refused as a whole, and the alert depends on the room left: 9 members
// plus 3 would pass the limit although one more fits, while 200 plus 1 meets a group already full.
TEST_F(MemberPanel, GroupLimitAlerts) {
    struct Case {
        const char* what;
        MRVAddressRecordPointer group;
        int members, adding;
        std::string message, informative;
    };
    const Case cases[] = {
        {"an e-mail group with room for one", EmailGroup::create(), 9, 3,
         "The maximum number of entries would be exceeded.",
         "Delete unused entries, or add fewer, and try again."},
        {"a full fax group", FaxGroup::create(), 200, 1, "The group is full.",
         "No more entries can be added to this group."},
    };
    for (const Case& c : cases) {
        const bool email = c.group->type() == 2;
        Records current =
            email ? numbered<EmailAddress>(c.members) : numbered<FaxAddress>(c.members);
        // Numbering from 300 keeps the added records apart from the members, which end at 200 at
        // most.
        const Records extra =
            email ? numbered<EmailAddress>(c.adding, 300) : numbered<FaxAddress>(c.adding, 300);
        // The candidates include the present members, so the first check in the run shows that the
        // left list leaves out what is already on the right: 12 candidates with 9 members leave 3.
        Records candidates = current;
        candidates.insert(candidates.end(), extra.begin(), extra.end());
        const Records before = current;
        auto panel = Panel::memberPanelForGroup(true);
        ScriptedUser user;
        user.answerNextAlertWithButton("OK");
        const int code = runWith(*panel, c.group, current, candidates, [&] {
            EXPECT_EQ(panel->recordsInLeftList().size(), extra.size());
            // Called directly because btnAdd takes the selected rows, and a fresh sheet has just
            // its first row selected; a single e-mail record would still fit.
            EXPECT_FALSE(
                panel->moveRecords_from_to(&extra, *panel->tblLeftList(), *panel->tblRightList()));
            EXPECT_EQ(panel->recordsInLeftList().size(), extra.size()) << c.what;
            EXPECT_EQ(panel->recordsInRightList().size(), before.size()) << c.what;
            panel->btnOk();
        });
        EXPECT_EQ(code, 1);
        // OK hands over the right list even after a refusal, so equality here means that the same
        // objects are still there in the same order.
        EXPECT_EQ(current, before) << c.what;
        ASSERT_EQ(user.shownAlerts().size(), 1u) << c.what;
        EXPECT_EQ(user.shownAlerts()[0].message, c.message) << c.what;
        EXPECT_EQ(user.shownAlerts()[0].informativeText, c.informative) << c.what;
    }

    // An address joining a group that is full: the group's own refusal.
    auto address = FaxAddress::create();
    auto full = std::static_pointer_cast<FaxGroup>(FaxGroup::create());
    // 200 members fill the group, as in the fax case above. Each gets a fax number because device
    // groups drop members without an address when they are validated.
    for (const auto& r : numbered<FaxAddress>(200)) {
        r->setFaxNumber(std::string("1"));
        full->members().insert(r);
    }
    Records groups;
    auto panel = Panel::memberPanelForGroup(false);
    ScriptedUser user;
    user.answerNextAlertWithButton("OK");
    // The full group is the sole candidate and so the selected first row, which btnAdd then tries
    // to move. The limit that counts is that of the group being joined.
    runWith(*panel, address, groups, {full}, [&] {
        panel->btnAdd();
        EXPECT_TRUE(panel->recordsInRightList().empty());
        panel->btnOk();
    });
    EXPECT_TRUE(groups.empty());
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].message, "The group is full.");
}

TEST_F(MemberPanel, SelectionAfterAMoveAndTheButtons) {
    struct Case {
        const char* what;
        int rows;
        int moved;
        std::vector<int> selectedAfter;
    };
    // `moved` is the row taken out, `selectedAfter` what is then selected on the left. The index
    // stays where a row still follows: taking row 1 from records 1, 2, 3 leaves 1, 3 with row 1,
    // now record 3, selected. Taking row 2 leaves no row 2, so the selection falls back to row 1,
    // the new last one.
    const Case cases[] = {
        {"the only row", 1, 0, {}},
        {"the bottom row", 3, 2, {1}},
        {"a middle row", 3, 1, {1}},
        {"the top row", 3, 0, {0}},
    };
    for (const Case& c : cases) {
        const Records candidates = numbered<FaxAddress>(c.rows);
        Records current;
        auto group = FaxGroup::create();
        auto panel = Panel::memberPanelForGroup(true);
        runWith(*panel, group, current, candidates, [&] {
            auto& left = *panel->tblLeftList();
            EXPECT_EQ(left.selectedRowIndexes(), std::vector<int>{0}) << "the first row is chosen";
            EXPECT_TRUE(panel->buttonAdd()->isEnabled());
            EXPECT_FALSE(panel->buttonDelete()->isEnabled());
            left.selectRowIndexes_byExtendingSelection({c.moved}, false);
            // Copied before the move, because btnAdd takes the record out of the list that this
            // index refers to.
            const auto movedRecord = panel->recordsInLeftList()[static_cast<std::size_t>(c.moved)];
            panel->btnAdd();
            EXPECT_EQ(left.selectedRowIndexes(), c.selectedAfter) << c.what;
            if (c.what == std::string("a middle row")) {
                EXPECT_EQ(panel->recordsInLeftList()[1]->number(), 3) << "the one that followed";
            }
            EXPECT_EQ(panel->recordsInRightList(), Records{movedRecord});
            EXPECT_EQ(panel->tblRightList()->selectedRowIndexes(), std::vector<int>{0});
            EXPECT_EQ(panel->buttonAdd()->isEnabled(), !c.selectedAfter.empty()) << c.what;
            EXPECT_TRUE(panel->buttonDelete()->isEnabled());
            panel->btnCancel();
        });
        EXPECT_TRUE(current.empty()) << "Cancel leaves the membership: " << c.what;
    }
}

// Starts with records 1 and 2 on the left and 3 on the right, and plays each drag by calling the
// panel's methods in order: write the rows, validate where needed, accept the drop.
TEST_F(MemberPanel, DragsMoveBetweenTheListsOnly) {
    const Records candidates = numbered<FaxAddress>(3);
    Records current = {candidates[2]};
    auto group = FaxGroup::create();
    auto panel = Panel::memberPanelForGroup(true);
    const int code = runWith(*panel, group, current, candidates, [&] {
        auto& left = *panel->tblLeftList();
        auto& right = *panel->tblRightList();
        EXPECT_EQ(left.tableColumns().front().identifier, "number");
        platform::ui::Pasteboard drag;
        ASSERT_TRUE(panel->tableView_writeRowsWithIndexes_toPasteboard(left, {0, 1}, drag));
        using platform::ui::DragOperation;
        using platform::ui::DropPosition;
        // Writing the rows made the left table the source of the drag, so validating and accepting
        // a drop there must both refuse.
        EXPECT_EQ(panel->tableView_validateDrop_proposedRow_proposedDropOperation(left, drag, 0,
                                                                                  DropPosition::On),
                  DragOperation::None);
        EXPECT_FALSE(
            panel->tableView_acceptDrop_row_dropOperation(left, drag, 0, DropPosition::On));
        EXPECT_EQ(panel->tableView_validateDrop_proposedRow_proposedDropOperation(
                      right, drag, 1, DropPosition::Above),
                  DragOperation::Move);
        EXPECT_TRUE(
            panel->tableView_acceptDrop_row_dropOperation(right, drag, 1, DropPosition::Above));
        EXPECT_TRUE(panel->recordsInLeftList().empty());
        // The drop was aimed below record 3, yet 1 and 2 end up above it: the proposed row has no
        // say in the order.
        EXPECT_EQ(panel->recordsInRightList(), candidates) << "sorted by number";
        // Indexes past the list stop the move there.
        platform::ui::Pasteboard back;
        drag.declareTypes_owner({}, nullptr);
        ASSERT_TRUE(panel->tableView_writeRowsWithIndexes_toPasteboard(right, {0}, back));
        back.setPropertyList_forType(
            platform::PlistValue::array({platform::PlistValue::integer(0),
                                         platform::PlistValue::integer(9),
                                         platform::PlistValue::integer(1)}),
            memberListIndexesPboardType());
        // Index 0 moves record 1. Index 9 is past the three rows, so the 1 behind it is not
        // reached and record 2 stays on the right.
        EXPECT_TRUE(panel->tableView_acceptDrop_row_dropOperation(left, back, 0, DropPosition::On));
        EXPECT_EQ(panel->recordsInLeftList(), Records{candidates[0]});
        panel->btnOk();
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(current, (Records{candidates[1], candidates[2]}));
}

TEST_F(MemberPanel, PCFaxListsShowNoNumbersAndSortByName) {
    Records candidates;
    for (const char* name : {"Cleo", "alma", "Bert"}) {
        auto r = MyFax::create();
        r->setName(std::string(name));
        candidates.push_back(r);
    }
    Records current;
    auto panel = Panel::memberPanelForGroup(true);
    runWith(*panel, MyFaxGroup::create(), current, candidates, [&] {
        for (auto* table : {panel->tblLeftList(), panel->tblRightList()}) {
            ASSERT_EQ(table->tableColumns().size(), 1u);
            EXPECT_EQ(table->tableColumns().front().identifier, "name");
        }
        std::vector<std::string> names;
        for (const auto& r : panel->recordsInLeftList()) names.push_back(*r->name());
        // Capitals come before small letters, so "alma" is last, where an order blind to case
        // would put it first.
        EXPECT_EQ(names, (std::vector<std::string>{"Bert", "Cleo", "alma"}));
        panel->btnCancel();
    });
}

}  // namespace
