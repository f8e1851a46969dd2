/*
 * Checks a TableView against a small in-memory list of names that serves as both its data source
 * and its delegate. The table asks Names for the row count and cell values and tells it of sorts,
 * drags, drops and selection changes, which Names records or acts on. The tests drive the table
 * through its own calls, its Qt model, or simulated mouse and keys, then compare what the model
 * shows with what Names recorded. The painting and key tests show the table first, since they need
 * a laid-out viewport.
 */
#include "platform/ui/views/TableView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>

#include "platform/ui/clipboard/PasteboardMime.h"

namespace {

using namespace platform::ui;

// Written by the drag and registered for drops under the same name, so the table accepts its own
// rows.
const std::string kRowsType = "test.Pboard.ListViewIndexes";

struct Names final : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names{"Carol", "alice", "Bob", "Dave"};
    struct Drop {
        int row;
        DropPosition position;
        bool operator==(const Drop&) const = default;
    };
    // `validated` gets each position the table proposes, `accepted` just the drops carried out.
    std::vector<Drop> validated, accepted;
    // -1 matches no row, so nothing is coloured until a test picks one.
    int changedRow = -1;
    int selectionChanges = 0;

    int numberOfRowsInTableView(TableView&) override { return static_cast<int>(names.size()); }
    std::string tableView_objectValueForTableColumn_row(TableView&, const TableColumn& column,
                                                        int row) override {
        const std::string& name = names[static_cast<std::size_t>(row)];
        return column.identifier == "length" ? std::to_string(name.size()) : name;
    }
    void tableView_sortDescriptorsDidChange(TableView& table,
                                            const std::vector<SortDescriptor>&) override {
        // Only the first descriptor decides the order here. The table already holds the new
        // descriptors when it calls this.
        const bool ascending = table.sortDescriptors().front().ascending;
        // Plain string order puts capitals before small letters, so ascending gives Bob, Carol,
        // Dave, alice. Descending swaps the operands rather than negating the result, because
        // std::sort needs equal names to compare false both ways.
        std::sort(names.begin(), names.end(),
                  [ascending](const auto& a, const auto& b) { return ascending ? a < b : b < a; });
        table.reloadData();
    }
    bool tableView_writeRowsWithIndexes_toPasteboard(TableView&, const std::vector<int>& rows,
                                                     Pasteboard& pasteboard) override {
        pasteboard.declareTypes_owner({kRowsType}, this);
        Pasteboard::Data bytes;
        // One byte per row, which is enough for row numbers up to 255.
        for (int row : rows) bytes.push_back(static_cast<std::uint8_t>(row));
        return pasteboard.setData_forType(bytes, kRowsType);
    }
    DragOperation tableView_validateDrop_proposedRow_proposedDropOperation(
        TableView&, const Pasteboard&, int row, DropPosition position) override {
        validated.push_back({row, position});
        return DragOperation::Copy;
    }
    bool tableView_acceptDrop_row_dropOperation(TableView&, const Pasteboard&, int row,
                                                DropPosition position) override {
        accepted.push_back({row, position});
        return true;
    }
    void tableViewSelectionDidChange(TableView&) override { ++selectionChanges; }
    void tableView_willDisplayRow(TableView&, int row, QPainter& painter,
                                  const QRect& rect) override {
        if (row == changedRow) painter.fillRect(rect, QColor::fromRgbF(1.0, 1.0, 0.5, 1.0));
    }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.setDataSource(&names);
        table.setDelegate(&names);
        // The descriptor gives this column its first sort direction. The length column has none,
        // so clicking its header changes nothing.
        table.addTableColumn({"name", "Name", 120, SortDescriptor{"name", true}});
        table.addTableColumn({"length", "Length", 60, std::nullopt});
        table.registerForDraggedTypes({kRowsType});
        table.resize(300, 200);
    }
    // Reads through the model, so a test sees what the view would show, not the list behind it.
    // Each name is followed by a space, the last one too.
    std::string column0() {
        std::string all;
        for (int row = 0; row < table.model()->rowCount(); ++row) {
            all += table.model()->index(row, 0).data().toString().toStdString() + " ";
        }
        return all;
    }
    // Declared before the table, so it is destroyed after it: the table holds pointers to it.
    Names names;
    TableView table;
};

TEST_F(TableViewTest, HeaderClicksSortAndReverseAndOtherColumnsDoNothing) {
    table.clickHeaderOfColumn(0);
    EXPECT_EQ(column0(), "Bob Carol Dave alice ");
    EXPECT_EQ(table.sortDescriptors(), (std::vector<SortDescriptor>{{"name", true}}));
    table.clickHeaderOfColumn(0);
    EXPECT_EQ(column0(), "alice Dave Carol Bob ");
    table.clickHeaderOfColumn(1);
    EXPECT_EQ(table.sortDescriptors(), (std::vector<SortDescriptor>{{"name", false}}));
    // The clicked key moves to the front and its old entry goes, while the other keys stay behind
    // it as lesser sort keys.
    EXPECT_EQ(sortDescriptorsAfterClick({{"a", true}, {"b", false}}, {"b", true}),
              (std::vector<SortDescriptor>{{"b", true}, {"a", true}}));
}

TEST_F(TableViewTest, ColumnsByIdentifierAndSelectionKeptOverReloads) {
    table.selectRowIndexes_byExtendingSelection({1, 3}, false);
    EXPECT_EQ(table.selectedRowIndexes(), (std::vector<int>{1, 3}));
    // Selecting the rows may already have been counted, so later checks compare with this number
    // instead of zero.
    const int changes = names.selectionChanges;
    table.reloadData();
    EXPECT_EQ(table.selectedRowIndexes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(names.selectionChanges, changes);

    EXPECT_TRUE(table.moveColumn_toColumn(1, 0));
    EXPECT_EQ(table.columnWithIdentifier("length"), 0);
    // The count column is now first, and row 0 is still "Carol", with five letters.
    EXPECT_EQ(table.model()->index(0, 0).data().toString(), "5");
    EXPECT_TRUE(table.removeTableColumnWithIdentifier("length"));
    EXPECT_FALSE(table.removeTableColumnWithIdentifier("length"));
    EXPECT_EQ(table.columnWithIdentifier("name"), 0);
    EXPECT_EQ(table.selectedRowIndexes(), (std::vector<int>{1, 3}));

    // Drops "Dave" at row 3, so the reload can keep only row 1 of the selection {1, 3}. That is a
    // real change and is told once.
    names.names.pop_back();
    table.reloadData();
    EXPECT_EQ(table.selectedRowIndexes(), std::vector<int>{1});
    EXPECT_EQ(names.selectionChanges, changes + 1);
}

TEST_F(TableViewTest, DropsOntoAndBetweenRowsAndNeverPastTheRows) {
    auto* model = table.model();
    // The indexes are given out of order and from different columns. The payload is still rows 0
    // and 2 in ascending order, since whole rows are dragged. The caller owns the returned data.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(2, 0), model->index(0, 1)}));
    ASSERT_NE(drag, nullptr);
    Pasteboard dragged;
    fillPasteboardFromMimeData(*drag, dragged);
    EXPECT_EQ(dragged.dataForType(kRowsType), (Pasteboard::Data{0, 2}));

    const int rows = model->rowCount();
    // Qt's coordinates: onto an item is (-1, parent = item); between rows is (row, no parent).
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::CopyAction, -1, -1, model->index(1, 0)));
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::CopyAction, 2, 0, {}));
    // Neither a row nor a parent means the empty space below the rows, which becomes a drop above
    // row 4, that is, after the last one.
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_FALSE(model->canDropMimeData(drag.get(), Qt::CopyAction, rows + 1, 0, {}));
    QMimeData foreign;
    foreign.setText("not ours");
    EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::CopyAction, 0, 0, {}));

    using Drop = Names::Drop;
    EXPECT_EQ(names.accepted,
              (std::vector<Drop>{
                  {1, DropPosition::On}, {2, DropPosition::Above}, {rows, DropPosition::Above}}));
    // With four rows, a drop onto a row may name 0 to 3 and a drop between rows 0 to 4. The
    // refused proposal of row 5 would fail here if it had reached the delegate.
    for (const auto& drop : names.validated) {
        EXPECT_LT(drop.row, drop.position == DropPosition::On ? rows : rows + 1);
    }
}

TEST_F(TableViewTest, WillDisplayColourIsPaintedAtItsRow) {
    names.changedRow = 2;
    table.show();
    QApplication::processEvents();
    const QImage image = table.viewport()->grab().toImage();
    const QColor changed = QColor::fromRgbF(1.0, 1.0, 0.5, 1.0);
    auto colourAtRow = [&](int row) {
        // visualRect answers in viewport coordinates and the image is a grab of the viewport, so
        // the two share an origin.
        const QRect cell = table.visualRect(table.model()->index(row, 1));
        return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    // rgb() compares eight bits a channel. QColor keeps sixteen, so its 0.5 would not come back
    // exactly the same from the image.
    EXPECT_EQ(colourAtRow(2).rgb(), changed.rgb());
    EXPECT_NE(colourAtRow(1).rgb(), changed.rgb());
    EXPECT_NE(colourAtRow(3).rgb(), changed.rgb());
}

TEST_F(TableViewTest, DoubleActionAndKeyHooks) {
    struct Keys final : TableViewDelegate {
        std::vector<TableKey> keys;
        bool tableView_keyDown(TableView&, TableKey key) override {
            keys.push_back(key);
            return true;
        }
    } keys;
    // Only the delegate is replaced; Names still supplies the rows.
    table.setDelegate(&keys);
    int doubled = -1;
    table.setDoubleAction([&](TableView& t) { doubled = t.clickedRow(); });
    table.show();
    QApplication::processEvents();
    const QRect cell = table.visualRect(table.model()->index(1, 0));
    // Qt's item views take a double click only on the item last pressed, so a plain click on the
    // same cell goes first.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubled, 1);
    // Qt has separate codes for the main Return key and the keypad's Enter, and the delegate must
    // be able to tell them apart.
    QTest::keyClick(&table, Qt::Key_Return);
    QTest::keyClick(&table, Qt::Key_Enter);
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(keys.keys,
              (std::vector<TableKey>{TableKey::Return, TableKey::Enter, TableKey::Delete}));
}

}  // namespace
