/*
 * Turns input on a record list into delegate calls and selection changes. Keys, double clicks and
 * menu actions end in the edit, delete, copy and paste calls, which go on to the list delegate and
 * do nothing while none is set. A context click settles the selection before it posts the menu
 * notification, so an observer that reads the selection finds the new one. Choosing a sort column
 * rebuilds the descriptors, the first of which is the primary key.
 */
#include "Contavel/AddBookClass/MainWindow/MRVListView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/notification/NotificationCenter.h"
#include "platform/ui/window/CurrentEvent.h"

using platform::ui::SortDescriptor;
using platform::ui::TableColumn;
using platform::ui::TableKey;

// From name up, number down, choosing number gives number down, name up; choosing it again gives
// number up, name up.
std::vector<SortDescriptor> mrvSortDescriptorsChoosing(const std::vector<SortDescriptor>& current,
                                                       const SortDescriptor& prototype) {
    std::vector<SortDescriptor> rest = current;
    SortDescriptor primary = prototype;
    const auto found = std::find_if(
        rest.begin(), rest.end(), [&](const SortDescriptor& d) { return d.key == prototype.key; });
    if (found != rest.end()) {
        // Copied before the erase below, which invalidates the iterator.
        primary = *found;
        if (found == rest.begin()) primary.ascending = !primary.ascending;
        rest.erase(found);
    }
    rest.insert(rest.begin(), primary);
    return rest;
}

MRVListView::MRVListView(QWidget* parent) : TableView(parent) {}

void MRVListView::initListViewDelegate(MRVListViewDelegate* delegate) {
    if (delegate != nullptr) myListViewDelegate_ = delegate;
}

void MRVListView::initTableViewDelegate(MRVTableViewDelegate* delegate) {
    if (delegate != nullptr) myTableViewDelegate_ = delegate;
}

bool MRVListView::keyDown(TableKey key) {
    const auto selected = selectedRowIndexes().size();
    switch (key) {
        case TableKey::Return:
        case TableKey::Enter:
            // Editing takes exactly one record; with none or several the key counts as not handled
            // and goes on to the table.
            if (selected != 1) return false;
            editRecordListView();
            return true;
        case TableKey::Delete:
            if (selected == 0) return false;
            deleteRecordListView();
            return true;
    }
    return false;
}

void MRVListView::keyPressEvent(QKeyEvent* event) {
    const auto key = platform::ui::tableKeyOf(*event);
    if (key && keyDown(*key)) {
        event->accept();
        return;
    }
    TableView::keyPressEvent(event);
}

void MRVListView::selectForContextClick(int row) {
    // A click on a selected row keeps the whole selection, so the menu can act on several records.
    // Below the last row rowAt gives -1, and nothing changes either.
    if (row < 0 || row >= model()->rowCount() ||
        selectionModel()->isRowSelected(row, QModelIndex())) {
        return;
    }
    const auto flags = platform::ui::currentEventModifierFlags();
    const int anchor = selectedRow();
    // Shift without a selected row has nothing to extend from and selects just the clicked row.
    if (anchor >= 0 && (flags & platform::ui::kShiftKeyMask) != 0) {
        std::vector<int> range;
        // The range runs either way: anchor 5 and row 2 select 2, 3, 4 and 5.
        for (int r = std::min(row, anchor); r <= std::max(row, anchor); ++r) range.push_back(r);
        selectRowIndexes_byExtendingSelection(range, false);
    } else {
        selectRowIndexes_byExtendingSelection({row}, (flags & platform::ui::kCommandKeyMask) != 0);
    }
}

QMenu* MRVListView::menuForEvent(const QContextMenuEvent& event) {
    selectForContextClick(rowAt(event.pos().y()));
    platform::notification::NotificationCenter::defaultCenter().post(
        kPopulateBeMemberMenuNotification);
    return menu_;
}

void MRVListView::contextMenuEvent(QContextMenuEvent* event) {
    // Without a menu the click still adjusts the selection and posts the notification.
    if (QMenu* shown = menuForEvent(*event)) shown->exec(event->globalPos());
}

// The double action is the edit action, sent by the list itself wherever it was clicked.
void MRVListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Must be set before btnEditListView is called, which reads it: -1, a click below the rows,
    // stops the edit there.
    doubleClickedRow_ = rowAt(event->position().toPoint().y());
    if (doubleClickedRow_ >= 0) TableView::mouseDoubleClickEvent(event);
    event->accept();
    btnEditListView(this);
}

void MRVListView::willDrawRow(int row) {
    if (myTableViewDelegate_ != nullptr) {
        myTableViewDelegate_->tableView_willDisplayRow(*this, row);
    }
}

bool MRVListView::validateUserInterfaceItem(std::string_view action) {
    const auto selected = selectedRowIndexes().size();
    // Copy and paste are left to the delegate, so they can be enabled with nothing selected.
    if (action == "copy:") return validateCopyRecordsListView();
    if (action == "paste:") return validatePasteRecordsListView();
    if (action == "btnEditListView:") return selected == 1;
    if (action == "delete:") return selected > 0;
    // The table itself answers only select-all.
    if (action == "selectAll:") {
        return selectionMode() == QAbstractItemView::ExtendedSelection && model()->rowCount() > 0;
    }
    return false;
}

void MRVListView::copy_() { copyRecordListView(); }
void MRVListView::paste_() { pasteRecordListView(); }
void MRVListView::delete_() { deleteRecordListView(); }

void MRVListView::btnEditListView(const void* sender) {
    // Other senders, such as null from a menu, edit whatever row the last double click hit.
    if (sender == this && doubleClickedRow_ < 0) return;
    editRecordListView();
}

const TableColumn* MRVListView::tagSortedTableColumn() const {
    const auto& descriptors = sortDescriptors();
    if (descriptors.empty()) return nullptr;
    for (const TableColumn& column : tableColumns()) {
        // Columns without a prototype have no sort key and are passed over.
        if (column.sortDescriptorPrototype &&
            column.sortDescriptorPrototype->key == descriptors.front().key) {
            return &column;
        }
    }
    return nullptr;
}

void MRVListView::tagSetSortedTableColumn(const TableColumn& column) {
    if (!column.sortDescriptorPrototype) return;
    setSortDescriptors(
        mrvSortDescriptorsChoosing(sortDescriptors(), *column.sortDescriptorPrototype));
}

void MRVListView::scrollSelectedRowsToVisible() {
    const int rows = model()->rowCount();
    if (rows == 0) return;
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    // The rows end above the bottom edge, so the last row is the lowest visible one.
    if (last < 0) last = rows - 1;
    int nearest = -1;
    int nearestDistance = 0;
    for (int row : selectedRowIndexes()) {
        // One visible selected row is enough, even when others lie outside.
        if (row >= first && row <= last) return;
        // With rows 10 to 14 visible, row 8 is 2 away and row 16 is too, so 8 is kept; between
        // rows 7 and 15 the distances are 3 and 1, so 15 wins.
        const int distance = row < first ? first - row : row - last;
        // Ascending order: on a tie the upper row is already the one kept.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = row;
            nearestDistance = distance;
        }
    }
    if (nearest >= 0) scrollTo(model()->index(nearest, 0));
}

void MRVListView::editRecordListView() {
    if (myListViewDelegate_ != nullptr) myListViewDelegate_->editRecordListView();
}
void MRVListView::deleteRecordListView() {
    if (myListViewDelegate_ != nullptr) myListViewDelegate_->deleteRecordListView();
}
void MRVListView::copyRecordListView() {
    if (myListViewDelegate_ != nullptr) myListViewDelegate_->copyRecordListView();
}
void MRVListView::pasteRecordListView() {
    if (myListViewDelegate_ != nullptr) myListViewDelegate_->pasteRecordListView();
}
bool MRVListView::validateCopyRecordsListView() {
    // No delegate counts as a refusal, which disables the copy item.
    return myListViewDelegate_ != nullptr && myListViewDelegate_->validateCopyRecordsListView();
}
bool MRVListView::validatePasteRecordsListView() {
    return myListViewDelegate_ != nullptr && myListViewDelegate_->validatePasteRecordsListView();
}
