/*
 * Shows rows from a data source in a Qt table and lets a delegate paint, react to keys and supply
 * menus. The inner model holds no cell values: it keeps only a row count and asks the data source
 * for text whenever Qt wants it. Changes to columns or rows go through one reset that restores the
 * selection by row number. Drops are translated from Qt's coordinates into a row and position
 * before the data source is asked.
 */
#include "platform/ui/views/TableView.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "platform/ui/clipboard/PasteboardMime.h"
#include "platform/ui/views/ItemViewSupport.h"

namespace platform::ui {

std::vector<SortDescriptor> sortDescriptorsAfterClick(const std::vector<SortDescriptor>& current,
                                                      const SortDescriptor& prototype) {
    // With name first and date second, a click on date gives date in its prototype's direction,
    // then name. A second click on date reverses it and leaves name behind it.
    std::vector<SortDescriptor> next;
    SortDescriptor first = prototype;
    if (!current.empty() && current.front().key == prototype.key) {
        first.ascending = !current.front().ascending;
    }
    next.push_back(first);
    for (const auto& d : current) {
        if (d.key != prototype.key) next.push_back(d);
    }
    return next;
}

class TableView::Model final : public QAbstractTableModel {
public:
    explicit Model(TableView& view) : view_(view) {}

    // The change runs between the begin and end calls, so Qt never sees new columns with an old
    // row count. A negative count from the data source is taken as 0, as is a missing data source.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        rows_ =
            view_.dataSource_ ? std::max(0, view_.dataSource_->numberOfRowsInTableView(view_)) : 0;
        endResetModel();
    }
    int rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(view_.columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Qt asks for many roles per cell; only the display text comes from the data source, and
        // only for indexes inside the current rows and columns.
        if (role != Qt::DisplayRole || !inRange(index) || view_.dataSource_ == nullptr) return {};
        return QString::fromStdString(view_.dataSource_->tableView_objectValueForTableColumn_row(
            view_, view_.columns_[static_cast<std::size_t>(index.column())], index.row()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return columnHeaderData(view_.columns_, section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The invalid index stands for the space between and below rows, which must accept drops
        // for Above positions to work.
        if (!inRange(index)) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
               Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return kDropActions; }
    Qt::DropActions supportedDragActions() const override { return kDropActions; }
    QStringList mimeTypes() const override { return mimeTypesOf(view_.draggedTypes_); }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        if (view_.dataSource_ == nullptr) return nullptr;
        // Qt passes one index per selected cell. The set reduces them to ascending rows: rows 3
        // and 1 in a two-column table arrive as four indexes and leave as 1, 3.
        std::set<int> unique;
        for (const auto& index : indexes) {
            if (inRange(index)) unique.insert(index.row());
        }
        const std::vector<int> rows(unique.begin(), unique.end());
        Pasteboard pasteboard;
        if (rows.empty() || !view_.dataSource_->tableView_writeRowsWithIndexes_toPasteboard(
                                view_, rows, pasteboard)) {
            // Without MIME data Qt does not start the drag.
            return nullptr;
        }
        // The caller takes ownership, as Qt expects from this method.
        return mimeDataFromPasteboard(pasteboard).release();
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                         const QModelIndex& parent) const override {
        Pasteboard pasteboard;
        auto target = dropTarget(data, row, parent, pasteboard);
        return target &&
               view_.dataSource_->tableView_validateDrop_proposedRow_proposedDropOperation(
                   view_, pasteboard, target->first, target->second) != DragOperation::None;
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // Validates again, so that a drop made without a prior query is still checked. The check
        // fills a pasteboard of its own, so the target and contents are worked out a second time
        // for the accepting call.
        if (!canDropMimeData(data, action, row, column, parent)) return false;
        Pasteboard pasteboard;
        auto target = dropTarget(data, row, parent, pasteboard);
        return view_.dataSource_->tableView_acceptDrop_row_dropOperation(
            view_, pasteboard, target->first, target->second);
    }

private:
    bool inRange(const QModelIndex& index) const {
        return index.isValid() && index.row() < rows_ &&
               index.column() < static_cast<int>(view_.columns_.size());
    }
    // Qt's drop coordinates as a row and a position, checked against the rows there are: onto
    // a row in range, or above a row up to the row count (the empty area below the last row).
    std::optional<std::pair<int, DropPosition>> dropTarget(const QMimeData* data, int row,
                                                           const QModelIndex& parent,
                                                           Pasteboard& pasteboard) const {
        if (data == nullptr || view_.dataSource_ == nullptr) return std::nullopt;
        std::pair<int, DropPosition> target{
            parent.isValid() ? parent.row() : row,
            parent.isValid() ? DropPosition::On : DropPosition::Above};
        // A drop in the empty area has no parent and row -1, and becomes Above the row count. With
        // 3 rows, On allows 0 to 2 and Above allows 0 to 3.
        if (!parent.isValid() && row < 0) target.first = rows_;
        const int limit = target.second == DropPosition::On ? rows_ - 1 : rows_;
        if (target.first < 0 || target.first > limit) return std::nullopt;
        // Comes last because it copies the dragged data, which is wasted work for a target that is
        // out of range.
        if (!takeDrop(*data, view_.draggedTypes_, pasteboard)) return std::nullopt;
        return target;
    }

    TableView& view_;
    int rows_ = 0;
};

// Before the first cell of a row (in the order shown) the delegate may fill the whole row.
bool TableView::beforeCell(QPainter& painter, const QModelIndex& index) {
    // Logical index 0 may have been moved, so the header is asked which column is shown leftmost.
    // Other cells leave the row alone, otherwise filling it would paint over cells already drawn.
    if (index.column() != horizontalHeader()->logicalIndex(0)) return false;
    willDrawRow(index.row());
    if (delegate_ == nullptr) return false;
    const QRect cell = visualRect(index);
    const QRect row(0, cell.top(), viewport()->width(), cell.height());
    // Widens the clip from the cell to the full viewport width, so the delegate can paint beyond
    // the first column.
    painter.setClipRect(row);
    delegate_->tableView_willDisplayRow(*this, index.row(), painter, row);
    return true;
}

bool TableView::drawCell(QPainter& painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) {
    const auto column = static_cast<std::size_t>(index.column());
    // The final argument tells the delegate whether the cell is selected. Without a delegate, or
    // for a column out of range, the result is false.
    return delegate_ != nullptr && column < columns_.size() &&
           delegate_->tableView_drawCell(*this, columns_[column], index.row(), painter, option.rect,
                                         (option.state & QStyle::State_Selected) != 0);
}

TableView::TableView(QWidget* parent)
    : QTableView(parent),
      model_(std::make_unique<Model>(*this)),
      painter_(std::make_unique<CustomCellPainter>(
          [this](QPainter& p, const QStyleOptionViewItem&, const QModelIndex& i) {
              return beforeCell(p, i);
          },
          [this](QPainter& p, const QStyleOptionViewItem& o, const QModelIndex& i) {
              return drawCell(p, o, i);
          })) {
    prepareItemView(*this, *model_, *painter_,
                    {[this](const QModelIndex& index, bool twice) {
                         // Stored before the double action runs, so the action can read the row
                         // through clickedRow().
                         clickedRow_ = index.row();
                         if (twice && doubleAction_) doubleAction_(*this);
                     },
                     [this] {
                         if (delegate_ != nullptr) delegate_->tableViewSelectionDidChange(*this);
                     }});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked,
                     [this](int column) { clickHeaderOfColumn(column); });
}

// Runs while the model and painter still exist; both members are destroyed only after this body
// ends.
TableView::~TableView() { releaseItemView(*this); }

// Keeps the selection by row number, not by content, so after rows are inserted or sorted the same
// positions are selected. With rows 1 and 4 selected and only 3 rows left, row 1 stays and the
// delegate is told once.
void TableView::resetKeepingSelection(const std::function<void()>& change) {
    const auto selected = selectedRowIndexes();
    {
        // A reset clears the selection and the next call restores it; blocking the signals hides
        // both steps from the delegate.
        const QSignalBlocker quiet(selectionModel());
        model_->reset(change);
        selectRowIndexes_byExtendingSelection(selected, false);
    }
    if (selectedRowIndexes() != selected && delegate_ != nullptr) {
        delegate_->tableViewSelectionDidChange(*this);
    }
    // The blocked signals would also have triggered repainting, so the view is refreshed by hand.
    viewport()->update();
}

void TableView::addTableColumn(TableColumn column) {
    // Read before the column is moved away. The width itself can be set only after the reset, when
    // the header has the new section.
    const int width = column.width;
    resetKeepingSelection([&] { columns_.push_back(std::move(column)); });
    setColumnWidth(static_cast<int>(columns_.size()) - 1, width);
}

bool TableView::removeTableColumnWithIdentifier(const std::string& identifier) {
    // With duplicate identifiers only the first match is removed.
    const int index = columnWithIdentifier(identifier);
    if (index < 0) return false;
    resetKeepingSelection([&] { columns_.erase(columns_.begin() + index); });
    return true;
}

bool TableView::moveColumn_toColumn(int from, int to) {
    const int count = static_cast<int>(columns_.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    resetKeepingSelection([&] {
        // The target index counts positions after the removal: moving 0 to 2 in a, b, c gives b,
        // c, a.
        TableColumn moved = std::move(columns_[static_cast<std::size_t>(from)]);
        columns_.erase(columns_.begin() + from);
        columns_.insert(columns_.begin() + to, std::move(moved));
    });
    return true;
}

int TableView::columnWithIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].identifier == identifier) return static_cast<int>(i);
    }
    return -1;
}

void TableView::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    // An unchanged list ends here, so a data source that sets the same descriptors from its own
    // callback does not loop.
    if (descriptors == sortDescriptors_) return;
    const auto old = std::exchange(sortDescriptors_, std::move(descriptors));
    horizontalHeader()->setSortIndicatorShown(!sortDescriptors_.empty());
    if (!sortDescriptors_.empty()) {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const auto& prototype = columns_[i].sortDescriptorPrototype;
            // The indicator follows the first descriptor only. If several columns share its key,
            // the last of them gets the arrow.
            if (prototype && prototype->key == sortDescriptors_.front().key) {
                horizontalHeader()->setSortIndicator(
                    static_cast<int>(i),
                    sortDescriptors_.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            }
        }
    }
    // Told last, with the old list, so the data source can already read the new one from the
    // table.
    if (dataSource_ != nullptr) dataSource_->tableView_sortDescriptorsDidChange(*this, old);
}

void TableView::clickHeaderOfColumn(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    const auto& prototype = columns_[static_cast<std::size_t>(column)].sortDescriptorPrototype;
    // Columns without a prototype are not sortable, and clicking them changes nothing.
    if (prototype) setSortDescriptors(sortDescriptorsAfterClick(sortDescriptors_, *prototype));
}

void TableView::reloadData() {
    // The empty change is enough, because the reset itself asks for the row count again.
    resetKeepingSelection([] {});
}

std::vector<int> TableView::selectedRowIndexes() const {
    std::vector<int> rows;
    // Qt lists only rows selected across all columns and promises no order. Sorting lets the reset
    // compare two selections directly.
    for (const auto& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TableView::selectedRow() const {
    const auto rows = selectedRowIndexes();
    // With several rows selected this is the lowest one on the list, so 1 and 4 give 4.
    return rows.empty() ? -1 : rows.back();
}

void TableView::selectRowIndexes_byExtendingSelection(const std::vector<int>& rows, bool extend) {
    QItemSelection selection;
    for (int row : rows) {
        // Rows that no longer exist are skipped, which is how a selection shrinks after a reload.
        if (row < 0 || row >= model_->rows() || columns_.empty()) continue;
        // Spans all columns, since a partly selected row would not count as selected.
        selection.select(model_->index(row, 0),
                         model_->index(row, static_cast<int>(columns_.size()) - 1));
    }
    // Without extending, an empty or wholly invalid list clears the selection.
    selectionModel()->select(
        selection, extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

void TableView::setAllowsMultipleSelection(bool allows) {
    setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                            : QAbstractItemView::SingleSelection);
}

void TableView::registerForDraggedTypes(std::vector<std::string> types) {
    draggedTypes_ = std::move(types);
    // An empty list turns drops off.
    setAcceptDrops(!draggedTypes_.empty());
}

std::optional<TableKey> tableKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        // Qt reports the main key as Return and the keypad key as Enter, so they stay distinct;
        // Backspace counts as Delete.
        case Qt::Key_Return:
            return TableKey::Return;
        case Qt::Key_Enter:
            return TableKey::Enter;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            return TableKey::Delete;
        default:
            return std::nullopt;
    }
}

void TableView::keyPressEvent(QKeyEvent* event) {
    const auto key = tableKeyOf(*event);
    // A key the delegate does not handle falls through to Qt's usual handling, such as moving the
    // current cell.
    if (key && delegate_ != nullptr && delegate_->tableView_keyDown(*this, *key)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos().y());
    // A click inside an existing multiple selection keeps it, so the menu can act on all its rows.
    // Below the last row the index is -1: the selection stays as it was and the delegate is asked
    // with -1.
    if (row >= 0 && !selectionModel()->isRowSelected(row, QModelIndex())) {
        selectRowIndexes_byExtendingSelection({row}, false);
    }
    // Set before the delegate is asked, so both the menu's construction and its actions can rely
    // on clickedRow().
    clickedRow_ = row;
    QMenu* menu = delegate_ != nullptr ? delegate_->menuForTableView_row(*this, row) : nullptr;
    if (menu != nullptr) menu->exec(event->globalPos());
}

}  // namespace platform::ui
