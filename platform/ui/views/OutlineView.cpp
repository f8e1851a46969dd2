/*
 * Shows a tree of opaque item pointers, supplied by a data source, in a Qt tree view. The inner
 * model asks the data source for children on demand and notes the parent and row of each item it
 * hands out; finding an item's parent or its index depends on those notes. Row numbers count the
 * shown rows from the top and come from walking the view, so they change as items expand and
 * collapse. The delegate takes part in drawing, keys, menus and selection changes.
 */
#include "platform/ui/views/OutlineView.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <map>
#include <set>

#include "platform/ui/clipboard/PasteboardMime.h"
#include "platform/ui/views/ItemViewSupport.h"

namespace platform::ui {

// Model indexes carry the item pointer itself, and null stands for the invisible root. Pointers
// serve as keys and are passed back, never dereferenced here. An item has to appear at one place
// in the tree, as only the place handed out last is kept for it.
class OutlineView::Model final : public QAbstractItemModel {
public:
    explicit Model(OutlineView& view) : view_(view) {}

    void reset() {
        beginResetModel();
        places_.clear();
        endResetModel();
    }
    // The change runs inside the reset because columnCount() reads the view's columns directly;
    // the view must not meet a new count outside of it.
    void resetColumns(const std::function<void()>& change) {
        beginResetModel();
        change();
        places_.clear();
        endResetModel();
    }
    OutlineItem itemOf(const QModelIndex& index) const {
        return index.isValid() ? index.internalPointer() : nullptr;
    }
    // Only items the view has been handed are found.
    QModelIndex indexOf(OutlineItem item) const {
        auto it = places_.find(item);
        if (item == nullptr || it == places_.end()) return {};
        return createIndex(it->second.row, 0, const_cast<void*>(item));
    }

    int childCount(OutlineItem item) const {
        if (view_.dataSource_ == nullptr) return 0;
        // An item that cannot be expanded has no children, whatever count the data source would
        // give.
        if (item != nullptr && !view_.dataSource_->outlineView_isItemExpandable(view_, item)) {
            return 0;
        }
        return std::max(0, view_.dataSource_->outlineView_numberOfChildrenOfItem(view_, item));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        const OutlineItem parentItem = itemOf(parent);
        if (row < 0 || column < 0 || column >= columnCount(parent) ||
            row >= childCount(parentItem)) {
            return {};
        }
        OutlineItem item = view_.dataSource_->outlineView_child_ofItem(view_, row, parentItem);
        if (item == nullptr) return {};
        // Noted while the view asks, which is why places_ is mutable; without the note parent()
        // would put this item at the top level.
        places_[item] = Place{parentItem, row};
        return createIndex(row, column, const_cast<void*>(item));
    }
    // For an item at row 2 below P, itself at row 1 of the top level, the notes are (P, 2) and
    // (null, 1), and the answer is the index of P at row 1. Top-level items have a null parent and
    // give an invalid index.
    QModelIndex parent(const QModelIndex& child) const override {
        auto it = places_.find(itemOf(child));
        if (it == places_.end()) return {};
        return indexOf(it->second.parent);
    }
    int rowCount(const QModelIndex& parent) const override {
        // Only the first column carries children, as usual in Qt tree models.
        if (parent.column() > 0) return 0;
        return childCount(itemOf(parent));
    }
    int columnCount(const QModelIndex&) const override {
        return static_cast<int>(view_.columns_.size());
    }
    bool hasChildren(const QModelIndex& parent) const override {
        if (!parent.isValid()) return true;
        // Asks whether the item can be expanded, not how many children it has, so an expandable
        // item without children still answers true.
        return view_.dataSource_ != nullptr &&
               view_.dataSource_->outlineView_isItemExpandable(view_, itemOf(parent));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || view_.dataSource_ == nullptr ||
            index.column() >= static_cast<int>(view_.columns_.size())) {
            return {};
        }
        return QString::fromStdString(
            view_.dataSource_->outlineView_objectValueForTableColumn_byItem(
                view_, view_.columns_[static_cast<std::size_t>(index.column())], itemOf(index)));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return columnHeaderData(view_.columns_, section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The empty area outside the rows takes drops for the top level.
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return kDropActions; }
    QStringList mimeTypes() const override { return mimeTypesOf(view_.draggedTypes_); }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                         const QModelIndex& parent) const override {
        Pasteboard pasteboard;
        auto target = dropTarget(data, row, parent, pasteboard);
        return target &&
               view_.dataSource_->outlineView_validateDrop_proposedItem_proposedChildIndex(
                   view_, pasteboard, target->first, target->second) != DragOperation::None;
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // This check has run dropTarget() with the same arguments but into a pasteboard of its
        // own, so the target is worked out again to fill the one handed over here.
        if (!canDropMimeData(data, action, row, column, parent)) return false;
        Pasteboard pasteboard;
        auto target = dropTarget(data, row, parent, pasteboard);
        return view_.dataSource_->outlineView_acceptDrop_item_childIndex(
            view_, pasteboard, target->first, target->second);
    }

private:
    struct Place {
        OutlineItem parent;
        int row;
    };
    // Onto an item: (item, -1). Between children: (parent item, index up to the child count).
    std::optional<std::pair<OutlineItem, int>> dropTarget(const QMimeData* data, int row,
                                                          const QModelIndex& parent,
                                                          Pasteboard& pasteboard) const {
        if (data == nullptr || view_.dataSource_ == nullptr) return std::nullopt;
        const OutlineItem item = itemOf(parent);
        const int children = childCount(item);
        // A negative row on an item means onto it, giving -1. On the empty area it means append:
        // with 3 top-level items, index 3. Other rows pass unchanged.
        const int childIndex = row < 0 ? (parent.isValid() ? -1 : children) : row;
        if (childIndex > children) return std::nullopt;
        if (!takeDrop(*data, view_.draggedTypes_, pasteboard)) return std::nullopt;
        return std::make_pair(item, childIndex);
    }

    OutlineView& view_;
    mutable std::map<OutlineItem, Place> places_;
};

OutlineView::OutlineView(QWidget* parent)
    : QTreeView(parent),
      model_(std::make_unique<Model>(*this)),
      painter_(std::make_unique<CustomCellPainter>(
          nullptr,
          [this](QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
              // Answering false, also without a delegate, leaves the cell to Qt's painting.
              const auto column = static_cast<std::size_t>(index.column());
              return delegate_ != nullptr && column < columns_.size() &&
                     delegate_->outlineView_drawCell(*this, columns_[column],
                                                     index.internalPointer(), painter, option.rect,
                                                     (option.state & QStyle::State_Selected) != 0);
          })) {
    prepareItemView(*this, *model_, *painter_,
                    {[this](const QModelIndex& index, bool twice) {
                         clickedItem_ = index.internalPointer();
                         if (twice && doubleAction_) doubleAction_(*this);
                     },
                     [this] {
                         if (delegate_ != nullptr) delegate_->outlineViewSelectionDidChange(*this);
                     }});
    setDragDropMode(QAbstractItemView::DropOnly);
}

// The model and painter are destroyed before the QTreeView base, so the view lets go of them
// first.
OutlineView::~OutlineView() { releaseItemView(*this); }

void OutlineView::addTableColumn(TableColumn column) {
    model_->resetColumns([&] { columns_.push_back(std::move(column)); });
}

QModelIndex OutlineView::indexOfItem(OutlineItem item) const { return model_->indexOf(item); }

void OutlineView::reloadData() {
    // Collected top down, so a parent is expanded again before its children, which can only be
    // found then. Only shown rows are walked; what was expanded below a collapsed item is not
    // carried over.
    std::vector<OutlineItem> expanded;
    for (int row = 0; row < numberOfRows(); ++row) {
        if (isItemExpanded(itemAtRow(row))) expanded.push_back(itemAtRow(row));
    }
    const OutlineItem selected = selectedItem();
    {
        // Clearing and restoring the selection stays silent; the check after the block reports
        // once, and only if the selected item did not come back.
        const QSignalBlocker quiet(selectionModel());
        model_->reset();
        // Walking the rows from the top hands the view each shown item again.
        for (OutlineItem item : expanded) {
            numberOfRows();
            expandItem_expandChildren(item, false);
        }
        const int row = rowForItem(selected);
        if (row >= 0) selectRowIndexes_byExtendingSelection({row}, false);
    }
    if (selectedItem() != selected && delegate_ != nullptr) {
        delegate_->outlineViewSelectionDidChange(*this);
    }
}

void OutlineView::expandItem_expandChildren(OutlineItem item, bool children) {
    // Called for the walk, not the number: it makes the view ask for its shown rows, so that the
    // model has them noted for indexOfItem().
    numberOfRows();
    const QModelIndex index = indexOfItem(item);
    if (!index.isValid()) return;
    if (children) {
        expandRecursively(index);
    } else {
        expand(index);
    }
}

void OutlineView::collapseItem(OutlineItem item) {
    const QModelIndex index = indexOfItem(item);
    if (index.isValid()) collapse(index);
}

bool OutlineView::isItemExpanded(OutlineItem item) const {
    const QModelIndex index = indexOfItem(item);
    return index.isValid() && isExpanded(index);
}

// Walks the shown rows. With A expanded to A1 and A2, followed by B, it counts 4; itemAtRow(2)
// gives A2 and rowForItem(B) gives 3.
int OutlineView::numberOfRows() const {
    int rows = 0;
    for (QModelIndex index = model_->index(0, 0, {}); index.isValid(); index = indexBelow(index)) {
        ++rows;
    }
    return rows;
}

OutlineItem OutlineView::itemAtRow(int row) const {
    if (row < 0) return nullptr;
    QModelIndex index = model_->index(0, 0, {});
    // Stops early when the rows run out, so a row past the end gives null.
    for (int i = 0; i < row && index.isValid(); ++i) index = indexBelow(index);
    return index.isValid() ? index.internalPointer() : nullptr;
}

int OutlineView::rowForItem(OutlineItem item) const {
    if (item == nullptr) return -1;
    int row = 0;
    for (QModelIndex index = model_->index(0, 0, {}); index.isValid();
         index = indexBelow(index), ++row) {
        if (index.internalPointer() == item) return row;
    }
    return -1;
}

int OutlineView::selectedRow() const { return rowForItem(selectedItem()); }

OutlineItem OutlineView::selectedItem() const {
    const auto rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : rows.back().internalPointer();
}

void OutlineView::selectRowIndexes_byExtendingSelection(const std::vector<int>& rows, bool extend) {
    QItemSelection selection;
    for (int row : rows) {
        // Rows out of range give no valid index and are passed over. One cell is enough, as the
        // Rows flag below widens it to the whole row.
        const QModelIndex index = indexOfItem(itemAtRow(row));
        if (index.isValid()) selection.select(index, index);
    }
    // An empty selection clears the current one, or leaves it when extending.
    selectionModel()->select(
        selection, (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                       QItemSelectionModel::Rows);
}

void OutlineView::registerForDraggedTypes(std::vector<std::string> types) {
    draggedTypes_ = std::move(types);
    setAcceptDrops(!draggedTypes_.empty());
}

void OutlineView::keyPressEvent(QKeyEvent* event) {
    const auto key = tableKeyOf(*event);
    if (key && delegate_ != nullptr && delegate_->outlineView_keyDown(*this, *key)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void OutlineView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // A right click inside the selection leaves it whole; on another row it selects that row
    // first, so the menu matches what is highlighted.
    if (index.isValid() && !selectionModel()->isSelected(index)) {
        selectRowIndexes_byExtendingSelection({rowForItem(index.internalPointer())}, false);
    }
    clickedItem_ = index.isValid() ? index.internalPointer() : nullptr;
    // On the empty area the delegate is asked with null. The menu it returns is not deleted here.
    QMenu* menu =
        delegate_ != nullptr ? delegate_->menuForOutlineView_item(*this, clickedItem_) : nullptr;
    if (menu != nullptr) menu->exec(event->globalPos());
}

}  // namespace platform::ui
