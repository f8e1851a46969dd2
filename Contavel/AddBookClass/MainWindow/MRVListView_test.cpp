// The record list and source tree over a recording delegate: keys, context selection, menus,
// enabling, the sort rule, scrolling to the nearest selected row and double clicks.
#include "Contavel/AddBookClass/MainWindow/MRVListView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTest>

#include "Contavel/AddBookClass/MainWindow/MRVTreeView.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/window/CurrentEvent.h"

namespace {

using platform::ui::SortDescriptor;
using platform::ui::TableColumn;
using platform::ui::TableKey;

// Serves as list, tree and table delegate at once: it counts the commands, answers the validations
// from its flags and keeps the announced rows in order. List and tree pastes are counted apart, so
// a call to the wrong one shows.
struct RecordingDelegate final : MRVListViewDelegate, MRVTreeViewDelegate, MRVTableViewDelegate {
    int edits = 0, deletes = 0, copies = 0, listPastes = 0, treePastes = 0;
    bool canCopy = false, canPaste = false, canPasteTree = false;
    std::vector<int> displayed;

    void editRecordListView() override { ++edits; }
    void deleteRecordListView() override { ++deletes; }
    void copyRecordListView() override { ++copies; }
    void pasteRecordListView() override { ++listPastes; }
    bool validateCopyRecordsListView() override { return canCopy; }
    bool validatePasteRecordsListView() override { return canPaste; }
    bool validatePasteRecordsTreeView() override { return canPasteTree; }
    void pasteRecordsTreeView() override { ++treePastes; }
    void tableView_willDisplayRow(MRVListView&, std::int32_t row) override {
        displayed.push_back(row);
    }
};

// A context click in the middle of the row, or below the last row for -1.
QContextMenuEvent contextClickAt(const QAbstractItemView& view, int row) {
    const QAbstractItemModel& model = *view.model();
    // For -1 the point is measured from the last row, so the model needs at least one. It may lie
    // outside the viewport, which does no harm because the tests pass the event straight to
    // menuForEvent.
    const QRect cell = view.visualRect(model.index(row >= 0 ? row : model.rowCount() - 1, 0));
    const QPoint at = row >= 0 ? cell.center() : cell.bottomLeft() + QPoint(1, cell.height());
    return QContextMenuEvent(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
}

// Each cell's text is the column's identifier followed by the row number. A test that changes the
// count must reload the list afterwards.
struct Rows final : platform::ui::TableViewDataSource {
    int count = 20;
    int numberOfRowsInTableView(platform::ui::TableView&) override { return count; }
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView&,
                                                        const TableColumn& column,
                                                        int row) override {
        return column.identifier + std::to_string(row);
    }
};

class ListView : public ::testing::Test {
protected:
    // The source and columns are set before the reload. The list is then shown and its events
    // processed, so that row positions are laid out before a test asks for them.
    void SetUp() override {
        list.setDataSource(&rows);
        // The two prototypes differ in direction, so the sort test can tell a prototype's
        // direction from a fixed default.
        list.addTableColumn({"name", "Name", 120, SortDescriptor{"name", true}});
        list.addTableColumn({"number", "No.", 60, SortDescriptor{"number", false}});
        list.addTableColumn({"plain", "Plain", 60, std::nullopt});
        list.initListViewDelegate(&delegate);
        list.initTableViewDelegate(&delegate);
        list.initListViewDelegate(nullptr);  // keeps the delegate
        // Leaves room for about five of the 20 rows, so there are rows outside the view to scroll
        // to.
        list.resize(300, 5 * list.verticalHeader()->defaultSectionSize() +
                             list.horizontalHeader()->sizeHint().height() + 4);
        list.reloadData();
        list.show();
        QApplication::processEvents();
    }
    // The forced flags are not part of the fixture and would otherwise carry over into the next
    // test.
    void TearDown() override { platform::ui::setModifierFlagsForTesting(std::nullopt); }
    void select(std::vector<int> selected) {
        // False replaces the selection, so each call starts afresh.
        list.selectRowIndexes_byExtendingSelection(selected, false);
    }

    // Members are destroyed in reverse order, so the list goes before the delegate and the rows it
    // points to.
    RecordingDelegate delegate;
    Rows rows;
    MRVListView list;
};

// A key without its selection must answer false and also leave both counts at 0.
TEST_F(ListView, KeysEditAndDeleteOnlyWithTheirSelection) {
    const struct {
        TableKey key;
        std::vector<int> selected;
        bool handled;
        int edits, deletes;
    } cases[] = {
        {TableKey::Return, {3}, true, 1, 0},     {TableKey::Enter, {3}, true, 1, 0},
        {TableKey::Return, {3, 4}, false, 0, 0}, {TableKey::Return, {}, false, 0, 0},
        {TableKey::Delete, {3, 4}, true, 0, 1},  {TableKey::Delete, {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Resets the counts in place, so the list's pointer to the delegate stays valid.
        delegate = RecordingDelegate{};
        select(c.selected);
        EXPECT_EQ(list.keyDown(c.key), c.handled);
        EXPECT_EQ(delegate.edits, c.edits);
        EXPECT_EQ(delegate.deletes, c.deletes);
    }
    // Through real key events: forward delete and the keypad Enter.
    delegate = RecordingDelegate{};
    select({2});
    QTest::keyClick(&list, Qt::Key_Delete);
    // Row 2 is still selected, since the recording delegate counts the delete without removing
    // anything. Enter therefore finds its one row.
    QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(delegate.deletes, 1);
    EXPECT_EQ(delegate.edits, 1);
    select({});
    QTest::keyClick(&list, Qt::Key_Backspace);  // falls through to the table
    EXPECT_EQ(delegate.deletes, 1);
}

TEST_F(ListView, ContextClickSelectsByModifiersAndPostsTheMemberMenu) {
    QMenu standard;
    list.setMenu(&standard);
    int posted = 0;
    auto& center = platform::notification::NotificationCenter::defaultCenter();
    // The observer is registered under this and refers to a local counter, so it must be removed
    // before the test returns.
    center.addObserver(this, kPopulateBeMemberMenuNotification,
                       [&](const platform::notification::Notification&) { ++posted; });
    // Shift is tried below and above the selected row, and without one. Command adds to the
    // selection, and a plain click replaces it unless the row is already selected.
    const struct {
        std::vector<int> before;
        std::uint32_t flags;
        int clicked;
        std::vector<int> after;
    } cases[] = {
        {{2}, platform::ui::kShiftKeyMask, 5, {2, 3, 4, 5}},
        {{5}, platform::ui::kShiftKeyMask, 2, {2, 3, 4, 5}},
        {{2}, platform::ui::kCommandKeyMask, 5, {2, 5}},
        {{2}, 0, 5, {5}},
        {{}, platform::ui::kShiftKeyMask, 5, {5}},
        {{2, 4, 6}, 0, 4, {2, 4, 6}},  // a selected row keeps the selection
        {{2, 4}, 0, -1, {2, 4}},       // outside the rows
    };
    for (const auto& c : cases) {
        select(c.before);
        platform::ui::setModifierFlagsForTesting(c.flags);
        EXPECT_EQ(list.menuForEvent(contextClickAt(list, c.clicked)), &standard);
        EXPECT_EQ(list.selectedRowIndexes(), c.after) << "clicked " << c.clicked;
    }
    // Each click posts once, even the one outside the rows that leaves the selection alone.
    EXPECT_EQ(posted, static_cast<int>(std::size(cases)));
    center.removeObserver(this);
}

TEST_F(ListView, ValidatesItemsByTheirActions) {
    // In the refused copy and paste cases the other command's flag is set, so mixing up the two
    // would show. The unknown action is refused although both flags are set.
    const struct {
        const char* action;
        std::vector<int> selected;
        bool canCopy, canPaste;
        bool enabled;
    } cases[] = {
        {"copy:", {}, true, false, true},
        {"copy:", {1}, false, true, false},
        {"paste:", {}, false, true, true},
        {"paste:", {1}, true, false, false},
        {"btnEditListView:", {1}, false, false, true},
        {"btnEditListView:", {1, 2}, false, false, false},
        {"delete:", {1, 2}, false, false, true},
        {"delete:", {}, true, true, false},
        {"selectAll:", {}, false, false, true},
        {"cut:", {1}, true, true, false},
    };
    for (const auto& c : cases) {
        select(c.selected);
        delegate.canCopy = c.canCopy;
        delegate.canPaste = c.canPaste;
        EXPECT_EQ(list.validateUserInterfaceItem(c.action), c.enabled) << c.action;
    }
    // The actions check nothing themselves and go straight to the delegate.
    list.copy_();
    list.paste_();
    list.delete_();
    EXPECT_EQ(delegate.copies, 1);
    EXPECT_EQ(delegate.listPastes, 1);
    EXPECT_EQ(delegate.deletes, 1);
}

TEST_F(ListView, ChoosingAColumnFlipsOrLeadsTheSort) {
    // Held by reference because the sorted column is compared by address below.
    const auto& name = list.tableColumns()[0];
    const auto& number = list.tableColumns()[1];
    EXPECT_EQ(list.tagSortedTableColumn(), nullptr);
    list.tagSetSortedTableColumn(number);  // never sorted: the prototype's direction
    EXPECT_EQ(list.sortDescriptors(), (std::vector<SortDescriptor>{{"number", false}}));
    // Number is now the primary key, so choosing it again flips false to true.
    list.tagSetSortedTableColumn(number);
    EXPECT_EQ(list.sortDescriptors(), (std::vector<SortDescriptor>{{"number", true}}));
    list.tagSetSortedTableColumn(name);
    EXPECT_EQ(list.sortDescriptors(),
              (std::vector<SortDescriptor>{{"name", true}, {"number", true}}));
    // A later key leads again in the direction it last had.
    list.tagSetSortedTableColumn(number);
    // The prototype of number would give false; true shows that its last direction was kept and
    // not flipped.
    EXPECT_EQ(list.sortDescriptors(),
              (std::vector<SortDescriptor>{{"number", true}, {"name", true}}));
    EXPECT_EQ(list.tagSortedTableColumn(), &number);
    list.tagSetSortedTableColumn(list.tableColumns()[2]);  // no prototype
    EXPECT_EQ(list.sortDescriptors().size(), 2u);
    // No column has this key, so there is a descriptor but no sorted column.
    list.setSortDescriptors({{"elsewhere", true}});
    EXPECT_EQ(list.tagSortedTableColumn(), nullptr);
}

TEST_F(ListView, ScrollsToTheNearestSelectedRow) {
    const auto firstVisible = [&] { return list.rowAt(0); };
    const auto lastVisible = [&] { return list.rowAt(list.viewport()->height() - 1); };
    ASSERT_EQ(firstVisible(), 0);
    // These bounds mean that four to ten of the 20 rows fit. Row 18 is then out of view at first,
    // and row 10 can be scrolled to the top.
    ASSERT_GE(lastVisible(), 3);
    ASSERT_LT(lastVisible(), 10);

    // A visible selected row: no scroll, whatever lies outside.
    select({1, 18});
    list.scrollSelectedRowsToVisible();
    EXPECT_EQ(firstVisible(), 0);

    // Moved to rows 10.. ; 8 (2 above) and 12 + ... below at the same distance: the upper wins.
    list.scrollTo(list.model()->index(10, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int first = firstVisible(), last = lastVisible();
    ASSERT_EQ(first, 10);
    // Both rows are 2 away from the visible ones: with 10 to 14 showing they are 8 and 16.
    select({first - 2, last + 2});
    list.scrollSelectedRowsToVisible();
    QApplication::processEvents();
    // Together the two bounds say that the upper row is in view, and leave the exact scroll
    // position to the table.
    EXPECT_LE(firstVisible(), first - 2);
    EXPECT_GE(lastVisible(), first - 2);

    // The step before moved the view. With row 10 on top again, the earlier values of first and
    // last hold once more.
    list.scrollTo(list.model()->index(10, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // The upper row is 3 away and the lower one 1, so here the lower row must win.
    select({first - 3, last + 1});
    list.scrollSelectedRowsToVisible();
    QApplication::processEvents();
    EXPECT_GE(lastVisible(), last + 1) << "the nearer lower row";
}

TEST_F(ListView, DoubleClickEditsOnARowOnlyAndRowsAreAnnounced) {
    rows.count = 3;
    list.reloadData();
    QApplication::processEvents();
    // Three row heights below the top of the last row is two heights below its bottom, on empty
    // ground. The assertion makes sure that the point is still inside the viewport.
    const int below = list.rowViewportPosition(2) + 3 * list.rowHeight(2);
    ASSERT_LT(below, list.viewport()->height());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, below));
    EXPECT_EQ(delegate.edits, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       QPoint(20, list.rowViewportPosition(1) + 2));
    EXPECT_EQ(delegate.edits, 1);
    // A null sender is not the view, so the double-clicked row is not consulted.
    list.btnEditListView(nullptr);  // from a menu
    EXPECT_EQ(delegate.edits, 2);

    // Earlier painting has already announced rows. After the clear only this repaint counts, and
    // repaint draws at once without waiting for the event loop.
    delegate.displayed.clear();
    list.viewport()->repaint();
    EXPECT_EQ(delegate.displayed, (std::vector<int>{0, 1, 2}));
}

// A flat tree of four items: the null item is the root with four children, and the others have
// none.
struct Tree final : platform::ui::OutlineViewDataSource {
    int items[4] = {0, 1, 2, 3};
    int outlineView_numberOfChildrenOfItem(platform::ui::OutlineView&,
                                           platform::ui::OutlineItem item) override {
        return item == nullptr ? 4 : 0;
    }
    platform::ui::OutlineItem outlineView_child_ofItem(platform::ui::OutlineView&, int index,
                                                       platform::ui::OutlineItem) override {
        // An item is the address of its number, so the source must stay in place while the tree
        // uses it.
        return &items[index];
    }
    bool outlineView_isItemExpandable(platform::ui::OutlineView&,
                                      platform::ui::OutlineItem) override {
        return false;
    }
    std::string outlineView_objectValueForTableColumn_byItem(
        platform::ui::OutlineView&, const TableColumn&, platform::ui::OutlineItem item) override {
        return std::to_string(*static_cast<const int*>(item));
    }
};

TEST(TreeView, RowMenusComeFromTheItemsOfMenues) {
    Tree source;
    RecordingDelegate delegate;
    MRVTreeView tree;
    tree.setDataSource(&source);
    tree.addTableColumn({"kind", "Kind", 100, std::nullopt});
    tree.initTreeViewDelegate(&delegate);
    tree.reloadData();
    QMenu menues;
    // Three submenus for four items, so the last row has no menu of its own.
    QMenu* submenus[3] = {menues.addMenu("a"), menues.addMenu("b"), menues.addMenu("c")};
    EXPECT_EQ(tree.menuForEvent(contextClickAt(tree, 2)), nullptr) << "no menues yet";
    tree.setMenues(&menues);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(tree.menuForEvent(contextClickAt(tree, row)), submenus[row]);
        EXPECT_EQ(tree.selectedRow(), row);
    }
    EXPECT_EQ(tree.menuForEvent(contextClickAt(tree, 3)), nullptr) << "past the last item";
    // The row is selected even though it has no menu to show.
    EXPECT_EQ(tree.selectedRow(), 3);
    EXPECT_EQ(tree.menuForEvent(contextClickAt(tree, -1)), nullptr);
    EXPECT_EQ(tree.selectedRow(), 3) << "a click outside the rows selects nothing";

    // Both values are tried, so a fixed answer to paste would fail.
    for (const bool can : {false, true}) {
        delegate.canPasteTree = can;
        EXPECT_EQ(tree.validateUserInterfaceItem("paste:"), can);
        EXPECT_FALSE(tree.validateUserInterfaceItem("copy:"));
    }
    tree.paste_();
    EXPECT_EQ(delegate.treePastes, 1);
}

}  // namespace
